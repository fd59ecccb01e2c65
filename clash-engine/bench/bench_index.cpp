// The hierarchy as the clash engine uses it: built over ship object boxes (one tree per group in
// the broad phase) and over triangle boxes (one tree per mesh), and queried with object boxes.
#include <benchmark/benchmark.h>

#include <spatial_index/bvh.h>

#include "ship_fixtures.h"

namespace kv::clash::bench {
namespace {

std::vector<spatial::Aabb> object_boxes(std::size_t n) {
  const auto objects = ship_objects(n, 1, 21);
  std::vector<spatial::Aabb> boxes;
  boxes.reserve(n);
  for (const auto& o : objects) boxes.push_back(o.bounds);
  return boxes;
}

void BM_BvhBuildObjects(benchmark::State& state) {
  const auto boxes = object_boxes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    spatial::Bvh tree = spatial::Bvh::build(boxes);
    benchmark::DoNotOptimize(tree.nodes().data());
  }
  state.counters["boxes/s"] = benchmark::Counter(
      static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BvhBuildObjects)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

void BM_BvhQueryObjects(benchmark::State& state) {
  const auto boxes = object_boxes(static_cast<std::size_t>(state.range(0)));
  const spatial::Bvh tree = spatial::Bvh::build(boxes);
  std::vector<std::uint32_t> hits;
  std::size_t k = 0, found = 0;
  for (auto _ : state) {
    // Each object's own box grown by a 50 mm clearance, as the broad phase asks.
    tree.query(boxes[k++ % boxes.size()].grown(50.0), hits);
    found += hits.size();
  }
  state.counters["queries/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["hits/query"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BvhQueryObjects)->Arg(100'000)->Arg(1'000'000);

void BM_TriMeshCreate(benchmark::State& state) {
  // Positions and indices of a closed box surface of about n triangles, as a loader hands them over.
  const TriMesh source = box_mesh({0, 0, 0}, {1000, 600, 400}, static_cast<std::size_t>(state.range(0)));
  std::vector<double> positions;
  std::vector<std::uint32_t> indices;
  for (const Triangle& t : source.triangles()) {
    for (const Point3* c : {&t.c0, &t.c1, &t.c2}) {
      indices.push_back(static_cast<std::uint32_t>(positions.size() / 3));
      positions.insert(positions.end(), c->begin(), c->end());
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(TriMesh::create(positions, indices));
  state.counters["triangles/s"] = benchmark::Counter(
      static_cast<double>(source.triangle_count()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TriMeshCreate)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv::clash::bench
