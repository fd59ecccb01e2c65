// The balloon anchors of the synthesised midship cut (midship_section.h), computed once per drawing.

#include <benchmark/benchmark.h>

#include "midship_section.h"

namespace {

void BM_MidshipAnchors(benchmark::State& state) {
    const qv::SectionDrawing built = qv::SectionDrawing::build(qv::bench::argsOf(qv::bench::midshipCut(440)));
    std::size_t anchors = 0, wide = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A copy starts without anchors, so every round computes them anew.
        const qv::SectionDrawing d = built;
        state.ResumeTiming();
        const std::vector<qv::DrawingAnchor>& list = d.anchors();
        anchors = list.size();
        benchmark::DoNotOptimize(list.data());
        state.PauseTiming();
        wide = 0;
        for (const qv::DrawingAnchor& a : list) wide += a.wide ? 1 : 0;
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(built.lines().size());
    state.counters["anchors"] = static_cast<double>(anchors);
    state.counters["wide"] = static_cast<double>(wide);
}
BENCHMARK(BM_MidshipAnchors)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
