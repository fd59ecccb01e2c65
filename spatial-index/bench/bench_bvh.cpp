// Hierarchy build and query throughput on random boxes, single thread.
#include <spatial_index/bvh.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <random>

namespace {

using kv::spatial::Aabb;
using kv::spatial::Bvh;

std::vector<Aabb> random_boxes(std::size_t n, std::uint32_t seed) {
  // Boxes of ship-part proportions scattered over a hull-sized region (units of mm).
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> x(0, 200000), y(-20000, 20000), z(0, 30000);
  std::uniform_real_distribution<double> len(10, 2000);
  std::vector<Aabb> boxes(n);
  for (auto& b : boxes) {
    b.min = {x(rng), y(rng), z(rng)};
    b.max = {b.min[0] + len(rng), b.min[1] + len(rng), b.min[2] + len(rng)};
  }
  return boxes;
}

void BM_BvhBuild(benchmark::State& state) {
  const auto boxes = random_boxes(static_cast<std::size_t>(state.range(0)), 1);
  for (auto _ : state) {
    Bvh tree = Bvh::build(boxes);
    benchmark::DoNotOptimize(tree.nodes().data());
  }
  state.counters["boxes/s"] = benchmark::Counter(
      static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BvhBuild)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_BvhQuery(benchmark::State& state) {
  const auto boxes = random_boxes(static_cast<std::size_t>(state.range(0)), 2);
  const Bvh tree = Bvh::build(boxes);
  const auto queries = random_boxes(4096, 3);
  std::vector<std::uint32_t> hits;
  std::size_t k = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    tree.query(queries[k++ & 4095], hits);
    found += hits.size();
    benchmark::DoNotOptimize(hits.data());
  }
  state.counters["queries/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["hits/query"] =
      static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BvhQuery)->Arg(100'000)->Arg(1'000'000);

}  // namespace

// Programs of this project set glibc's allocator like this at start (large blocks are reused instead of
// being returned to the kernel and faulted in again); the figures are taken under the same setting.
int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
