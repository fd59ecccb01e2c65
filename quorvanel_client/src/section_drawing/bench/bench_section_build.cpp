// Builds a section drawing from the synthesised midship cut (midship_section.h).

#include "midship_section.h"

#include <benchmark/benchmark.h>

namespace {

using qv::bench::argsOf;
using qv::bench::Cut;
using qv::bench::midshipCut;

void BM_BuildMidshipSection(benchmark::State& state)
{
    const Cut cut = midshipCut(static_cast<int>(state.range(0)));
    const qv::SectionBuildArgs args = argsOf(cut);
    // The counts are overwritten each round, so the counters below report those of the last build.
    std::size_t lines = 0, fills = 0, arcs = 0, bends = 0;
    for (auto _ : state) {
        // Each round copies args into build, which takes it by value; the copy shares the same
        // line replies.
        const qv::SectionDrawing d = qv::SectionDrawing::build(args);
        lines = d.lines().size();
        fills = d.fills().size();
        arcs = d.arcs().size();
        bends = d.bends().size();
        benchmark::DoNotOptimize(d.lines().data());
    }
    // Segments of both replies, section and sight, set against the lines, fills, arcs and bends
    // the build kept.
    state.counters["segments"] = static_cast<double>(cut.section->count() + cut.sight->count());
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["fills"] = static_cast<double>(fills);
    state.counters["arcs"] = static_cast<double>(arcs);
    state.counters["bends"] = static_cast<double>(bends);
}
// 440 pipes bring the cut to about 50,000 segments.
BENCHMARK(BM_BuildMidshipSection)->Arg(440)->Unit(benchmark::kMillisecond);

void BM_RebuildWithoutTouchingFilter(benchmark::State& state)
{
    // Built once outside the timed loop, so each round times only rebuild from the stored inputs,
    // with touching and single both false: no touching filter and no merging of thin faces.
    const qv::SectionDrawing d = qv::SectionDrawing::build(argsOf(midshipCut(440)));
    for (auto _ : state) {
        const qv::SectionDrawing other = d.rebuild(false, false);
        benchmark::DoNotOptimize(other.lines().data());
    }
}
BENCHMARK(BM_RebuildWithoutTouchingFilter)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
