// Builds a drawing of one long curve of cut lines that keeps turning the same way yet is no circle (a
// slowly widening spiral): the arc search grows it as one chain that fails to fit. Every line of it
// is a seed of its own; the search must not grow and fit that chain again from each of them. The
// lines come in order, with scrambled directions, and in scrambled order and directions. For scale,
// the plain search (every seed grown and fitted again) runs on the shorter curves.

#include "section_drawing/section_drawing.h"

#include "arc_finder.h"
#include "line_fixtures.h"
#include "reference_arc_finder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace {

enum Layout { inOrder = 0, flipped = 1, scrambled = 2 };

std::vector<qv::DrawingLine> spiralCurve(int lineCount, int layout)
{
    std::vector<qv::DrawingPoint> points;
    double radius = 2000, angle = 0;
    for (int i = 0; i <= lineCount; ++i) {
        points.push_back({radius * std::cos(angle), radius * std::sin(angle)});
        angle += 2 * std::numbers::pi / 180; // 2° per line
        radius *= 1.0002;                    // 24 times wider after 16,000 lines
    }
    std::vector<qv::DrawingLine> lines = qv::test::polyline(points, 7);
    std::mt19937 random(5);
    if (layout != inOrder)
        for (qv::DrawingLine& l : lines)
            if (random() & 1) {
                std::swap(l.x1, l.x2);
                std::swap(l.y1, l.y2);
            }
    if (layout == scrambled)
        std::shuffle(lines.begin(), lines.end(), random);
    return lines;
}

void BM_DrawingOfLongCurve(benchmark::State& state)
{
    const auto lines = spiralCurve(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        qv::SectionDrawing drawing(QStringLiteral("Kesit"), qv::test::planFrame(), lines, 0, 0, {});
        benchmark::DoNotOptimize(drawing.arcs().size());
    }
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_DrawingOfLongCurve)
    ->ArgNames({"lines", "layout"})
    ->Args({2000, inOrder})
    ->Args({16000, inOrder})
    ->Args({16000, flipped})
    ->Args({16000, scrambled})
    ->Unit(benchmark::kMillisecond);

void BM_ArcSearchOfLongCurve(benchmark::State& state)
{
    const auto lines = spiralCurve(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(qv::detail::findArcs(lines).arcs.size());
}
BENCHMARK(BM_ArcSearchOfLongCurve)
    ->ArgNames({"lines", "layout"})
    ->Args({2000, inOrder})
    ->Args({16000, inOrder})
    ->Args({16000, scrambled})
    ->Unit(benchmark::kMillisecond);

void BM_PlainArcSearchOfLongCurve(benchmark::State& state)
{
    const auto lines = spiralCurve(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(qv::test::reference::findArcs(lines).arcs.size());
}
BENCHMARK(BM_PlainArcSearchOfLongCurve)
    ->ArgNames({"lines", "layout"})
    ->Args({2000, inOrder})
    ->Args({4000, inOrder})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
