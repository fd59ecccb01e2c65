// Exact mesh test per pair for meshes of 1k, 10k and 100k triangles: separated within the search
// margin, penetrating, and the worst cases (two coplanar copies; two boxes touching on a face),
// plus the cost of one triangle-pair test.
#include <benchmark/benchmark.h>

#include <clash_engine/narrow/mesh_distance.h>
#include <clash_engine/narrow/penetration_shape.h>

#include <random>

#include "ship_fixtures.h"

namespace kv::clash::bench {
namespace {

constexpr double kSearch = 50.0;    // a clearance rule's search, mm
constexpr double kTolerance = 1.0;  // contact tolerance, mm

enum Case { kSeparated, kPenetrating, kCopies, kTouching };

void BM_MeshDistance(benchmark::State& state) {
  const auto triangles = static_cast<std::size_t>(state.range(0));
  const auto which = static_cast<Case>(state.range(1));
  const TriMesh a = box_mesh({0, 0, 0}, {1000, 600, 400}, triangles);
  spatial::Point3 lo{}, hi{};
  switch (which) {
    case kSeparated:  // 20 mm apart, inside the 50 mm search
      lo = {1020, 50, 30};
      hi = {2020, 650, 430};
      break;
    case kPenetrating:
      lo = {500, 300, 200};
      hi = {1500, 900, 600};
      break;
    case kCopies:
      lo = {0, 0, 0};
      hi = {1000, 600, 400};
      break;
    case kTouching:  // face on face, offset so the grids do not line up
      lo = {1000, 37, 23};
      hi = {2000, 637, 423};
      break;
  }
  const TriMesh b = box_mesh(lo, hi, triangles);
  NarrowKind kind = NarrowKind::Beyond;
  for (auto _ : state) {
    const NarrowResult r = mesh_distance(a, b, kSearch, kTolerance);
    kind = r.kind;
    benchmark::DoNotOptimize(r);
  }
  state.counters["triangles"] = static_cast<double>(a.triangle_count());
  state.counters["kind"] = static_cast<double>(kind);
}
BENCHMARK(BM_MeshDistance)
    ->ArgsProduct({{1'000, 10'000, 100'000}, {kSeparated, kPenetrating, kCopies, kTouching}})
    ->ArgNames({"tris", "case"})
    ->Unit(benchmark::kMicrosecond);

void BM_PenetrationShape(benchmark::State& state) {
  const auto triangles = static_cast<std::size_t>(state.range(0));
  const TriMesh a = box_mesh({0, 0, 0}, {1000, 600, 400}, triangles);
  const TriMesh b = box_mesh({500, 300, 200}, {1500, 900, 600}, triangles);
  for (auto _ : state) benchmark::DoNotOptimize(penetration_shape(a, b, 80.0));
}
BENCHMARK(BM_PenetrationShape)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// Random nearby triangle pairs of similar size: mostly separated, some touching or crossing.
void BM_TrianglePair(benchmark::State& state) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> pos(0, 30), off(-10, 10);
  std::vector<Triangle> tris(2048);
  for (auto& t : tris) {
    const spatial::Point3 c{pos(rng), pos(rng), pos(rng)};
    t = {{c[0] + off(rng), c[1] + off(rng), c[2] + off(rng)},
         {c[0] + off(rng), c[1] + off(rng), c[2] + off(rng)},
         {c[0] + off(rng), c[1] + off(rng), c[2] + off(rng)}};
  }
  std::size_t k = 0;
  for (auto _ : state) {
    const TrianglePoints p = triangle_closest_points(tris[k & 2047], tris[(k * 7 + 1) & 2047]);
    benchmark::DoNotOptimize(p);
    ++k;
  }
  state.counters["pairs/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TrianglePair);

}  // namespace
}  // namespace kv::clash::bench
