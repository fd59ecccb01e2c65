// Exact mesh test per pair for meshes of 1k, 10k and 100k triangles: separated within the search
// margin, penetrating, and the worst cases (two coplanar copies; two boxes touching on a face),
// plus the cost of one triangle-pair test.
#include <benchmark/benchmark.h>

#include <clash_engine/narrow/mesh_distance.h>
#include <clash_engine/narrow/penetration_shape.h>

#include <cmath>
#include <random>

#include "ship_fixtures.h"

namespace kv::clash::bench {
namespace {

constexpr double kSearch = 50.0;    // a clearance rule's search, mm
constexpr double kTolerance = 1.0;  // contact tolerance, mm

enum Case { kSeparated, kPenetrating, kCopies, kTouching };

// The number of triangle pairs the plain search measures between two meshes that do not penetrate:
// every walker triangle's box grown by min(search, best so far), every candidate in it measured.
// The exact test's cost divided by this is its cost per triangle pair.
std::uint64_t plain_pair_count(const TriMesh& a, const TriMesh& b, double search) {
  const bool a_walks = a.triangle_count() <= b.triangle_count();
  const TriMesh& walker = a_walks ? a : b;
  const TriMesh& searched = a_walks ? b : a;
  double best_sq = INFINITY;
  std::uint64_t pairs = 0;
  std::vector<std::uint32_t> hits;
  for (const Triangle& t : walker.triangles()) {
    const double g = std::min(search, std::sqrt(best_sq));
    Aabb box = triangle_box(t);
    if (g > 0 && g < INFINITY) box = box.grown(g);
    searched.bvh().query(box, hits);
    for (std::uint32_t k : hits) {
      best_sq = std::min(best_sq, triangle_closest_points(t, searched.triangles()[k]).distance_sq);
      ++pairs;
    }
  }
  return pairs;
}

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
  if (which != kPenetrating) {
    // Time per triangle pair of the plain search (the penetrating case stops at its first crossing).
    const auto pairs = static_cast<double>(plain_pair_count(a, b, kSearch));
    state.counters["pairs"] = pairs;
    // Shown as seconds per pair (for example "120n" followed by the "s" of the unit).
    state.counters["per_pair"] = benchmark::Counter(
        pairs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }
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

// Pairs as the clearance search meets them: similar triangles a few millimetres to a few tens of
// millimetres apart (within a 50 mm margin), in random orientations, none touching.
void BM_TrianglePairSeparated(benchmark::State& state) {
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> off(-10, 10), gap(2, 40), unit(-1, 1);
  std::vector<std::pair<Triangle, Triangle>> pairs;
  while (pairs.size() < 2048) {
    auto around = [&](const spatial::Point3& c) {
      return Triangle{{c[0] + off(rng), c[1] + off(rng), c[2] + off(rng)},
                      {c[0] + off(rng), c[1] + off(rng), c[2] + off(rng)},
                      {c[0] + off(rng), c[1] + off(rng), c[2] + off(rng)}};
    };
    const spatial::Point3 c{1000 * unit(rng), 1000 * unit(rng), 1000 * unit(rng)};
    spatial::Point3 dir{unit(rng), unit(rng), unit(rng)};
    const double len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    const double d = 25.0 + gap(rng);
    const Triangle t1 = around(c);
    const Triangle t2 = around({c[0] + d * dir[0] / len, c[1] + d * dir[1] / len, c[2] + d * dir[2] / len});
    const double dist_sq = triangle_closest_points(t1, t2).distance_sq;
    if (dist_sq > 0 && dist_sq <= 50.0 * 50.0) pairs.emplace_back(t1, t2);
  }
  std::size_t k = 0;
  for (auto _ : state) {
    const auto& [t1, t2] = pairs[k & 2047];
    benchmark::DoNotOptimize(triangle_closest_points(t1, t2));
    ++k;
  }
  state.counters["pairs/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TrianglePairSeparated);

}  // namespace
}  // namespace kv::clash::bench
