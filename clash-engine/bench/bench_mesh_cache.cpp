// Cost of one eviction while thousands of small meshes are cached: each step brings in a new mesh
// over a full budget, so exactly one old mesh goes.
#include <benchmark/benchmark.h>

#include <clash_engine/mesh_cache.h>

#include "ship_fixtures.h"

namespace kv::clash::bench {
namespace {

void BM_MeshCacheEvict(benchmark::State& state) {
  const auto cached = static_cast<std::uint64_t>(state.range(0));
  const TriMesh small = box_mesh({0, 0, 0}, {1, 1, 1}, 12);
  MeshCache cache;
  std::uint64_t next = 0;
  for (; next < cached; ++next) {
    cache.access(bench_id(next));
    cache.insert(bench_id(next), small);
  }
  const std::uint64_t budget = cached * small.triangle_count();
  for (auto _ : state) {
    const ObjectId a = bench_id(next++);
    const ObjectId b = bench_id(next - cached / 2);  // a cached partner, touched again
    cache.access(a);
    cache.insert(a, small);
    cache.access(b);
    cache.evict(budget, a, b);
  }
  state.counters["cached"] = static_cast<double>(cache.size());
}
BENCHMARK(BM_MeshCacheEvict)->Arg(1'000)->Arg(10'000)->Arg(100'000);

}  // namespace
}  // namespace kv::clash::bench
