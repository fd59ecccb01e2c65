// Broad phase over ship-sized object sets with two rules: one group against another with a 50 mm
// clearance, and one group against itself at the 1 mm contact tolerance.
#include <benchmark/benchmark.h>

#include "ship_fixtures.h"

namespace kv::clash::bench {
namespace {

void BM_BroadPhase(benchmark::State& state) {
  const auto objects = ship_objects(static_cast<std::size_t>(state.range(0)), 3, 11);
  const std::vector<BroadRule> rules = {{50.0, 0, 1}, {1.0, 2, 2}};
  std::size_t pairs = 0;
  for (auto _ : state) {
    const auto found = broad_phase(objects, rules);
    pairs = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["pairs"] = static_cast<double>(pairs);
  state.counters["objects/s"] = benchmark::Counter(
      static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BroadPhase)->Arg(20'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv::clash::bench
