// Placing the position-number balloons, as every paint of the marks layer does: 4000 named parts
// spread over a 1920 × 1080 canvas, so the placement tries its full 1500 anchors, and the midship
// cut at the fitted view; then painting them with their cached texts.

#include <benchmark/benchmark.h>
#include <section_drawing_page/balloon_painter.h>
#include <section_drawing_page/section_drawing_page_state.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "midship_section.h"

namespace {

using qv::SharedDrawing;

constexpr QSize kScreen(1920, 1080);

// 4000 parts, each a 40 mm visible line, on a 80 × 50 grid 24 × 21 mm apart, longest first in
// reverse id order.
SharedDrawing manyParts() {
    std::vector<qv::DrawingLine> lines;
    for (qv::PartId id = 1; id <= 4000; ++id) {
        qv::DrawingLine l;
        const double x = ((id - 1) % 80) * 24.0, y = ((id - 1) / 80) * 21.0;
        l.x1 = x;
        l.x2 = x + 40 + id * 0.001;
        l.y1 = l.y2 = y;
        l.id = id;
        lines.push_back(l);
    }
    return std::make_shared<const qv::SectionDrawing>(QStringLiteral("b"), qv::DrawingFrame(),
                                                      std::move(lines), 4000, 4000, std::set<qv::PartId>());
}

struct Counted {
    long names = 0;
};

// Every part named, or (sparse) only every 16th so that the placement tries its full 1500.
qv::SectionDrawingCallbacks named(Counted& counted, qv::PozMode rule, bool sparse = false) {
    qv::SectionDrawingCallbacks c;
    c.nameOf = [&counted, sparse](qv::PartId id) {
        ++counted.names;
        if (sparse && id % 16 != 0) return std::optional<QString>(QString());
        return std::optional<QString>(QStringLiteral("B-%1").arg(id));
    };
    c.pozModeOf = [rule](qv::PartId) { return std::optional<qv::PozMode>(rule); };
    return c;
}

void report(benchmark::State& state, const qv::SectionDrawingPageState& page, const Counted& counted,
            std::size_t placed) {
    state.counters["anchors"] = double(page.drawing()->anchors().size());
    state.counters["tried"] = double(counted.names) / double(state.iterations());
    state.counters["placed"] = double(placed);
}

void BM_BalloonsTryingFifteenHundred(benchmark::State& state) {
    Counted counted;
    qv::SectionDrawingPageState page(manyParts(), std::nullopt, named(counted, qv::PozMode::always, true));
    page.layout(QSizeF(kScreen));
    std::size_t placed = 0;
    for (auto _ : state) {
        const std::vector<qv::DrawingBalloon> balloons = page.balloons();
        placed = balloons.size();
        benchmark::DoNotOptimize(balloons.data());
    }
    report(state, page, counted, placed);
}
BENCHMARK(BM_BalloonsTryingFifteenHundred)->Unit(benchmark::kMicrosecond);

void BM_BalloonsOfTheMidshipCut(benchmark::State& state) {
    Counted counted;
    const SharedDrawing midship = std::make_shared<const qv::SectionDrawing>(
        qv::SectionDrawing::build(qv::bench::argsOf(qv::bench::midshipCut(440))));
    qv::SectionDrawingPageState page(midship, std::nullopt, named(counted, qv::PozMode::always));
    page.layout(QSizeF(kScreen));
    std::size_t placed = 0;
    for (auto _ : state) {
        const std::vector<qv::DrawingBalloon> balloons = page.balloons();
        placed = balloons.size();
        benchmark::DoNotOptimize(balloons.data());
    }
    report(state, page, counted, placed);
}
BENCHMARK(BM_BalloonsOfTheMidshipCut)->Unit(benchmark::kMicrosecond);

void BM_PaintBalloons(benchmark::State& state) {
    Counted counted;
    qv::SectionDrawingPageState page(manyParts(), std::nullopt, named(counted, qv::PozMode::always));
    page.layout(QSizeF(kScreen));
    QImage image(kScreen, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        qv::paintBalloons(painter, page);
    }
    state.counters["cachedTexts"] = double(qv::pozTextCount());
}
BENCHMARK(BM_PaintBalloons)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
