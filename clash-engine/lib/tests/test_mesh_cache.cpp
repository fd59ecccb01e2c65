/*
 * Checks MeshCache's clock, stamps and triangle total with hand-traced cases, then runs it side by
 * side with ReferenceCache over random sequences in the order a clash run calls it. The tests
 * assert these rules: each access advances the clock, a hit restamps the entry, and insert stamps
 * with the current clock without advancing it. Evict drops the smallest stamp until the total is
 * at or below the budget, and it never drops the two ids it is given.
 */
#include <clash_engine/mesh_cache.h>

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "test_ids.h"

namespace kv::clash {
namespace {

using testing::make_id;

// A mesh of `n` small triangles (the cache only counts them).
TriMesh mesh_of(std::size_t n) {
  std::vector<double> positions;
  std::vector<std::uint32_t> indices;
  for (std::size_t t = 0; t < n; ++t) {
    const double x = static_cast<double>(t);
    positions.insert(positions.end(), {x, 0, 0, x + 1, 0, 0, x, 1, 0});
    const auto base = static_cast<std::uint32_t>(3 * t);
    indices.insert(indices.end(), {base, base + 1, base + 2});
  }
  // Callers pass n of at least 1, since create gives no mesh for an empty index list.
  return *TriMesh::create(positions, indices);
}

TEST(MeshCache, AccessAdvancesTheClockAndRestampsAHit) {
  MeshCache cache;
  // A miss still advances the clock from 0 to 1, so the insert below stamps id 1 with 1 and the
  // hit then restamps it to 2.
  EXPECT_FALSE(cache.access(make_id(1)));
  EXPECT_EQ(cache.clock(), 1u);
  cache.insert(make_id(1), mesh_of(3));
  EXPECT_EQ(cache.stamp(make_id(1)), 1u);
  EXPECT_EQ(cache.clock(), 1u) << "insert does not advance the clock";
  EXPECT_EQ(cache.triangles(), 3u);
  EXPECT_TRUE(cache.access(make_id(1)));
  EXPECT_EQ(cache.stamp(make_id(1)), 2u);
  EXPECT_EQ(cache.find(make_id(1))->triangle_count(), 3u);
  EXPECT_EQ(cache.find(make_id(2)), nullptr);
}

TEST(MeshCache, InsertUnderAPresentIdReplacesTheMesh) {
  MeshCache cache;
  cache.access(make_id(1));
  cache.insert(make_id(1), mesh_of(4));
  cache.access(make_id(2));
  cache.insert(make_id(2), mesh_of(5));
  cache.access(make_id(3));
  // Three accesses have left the clock at 3. Replacing id 1 takes its 4 triangles out of the
  // total, so 9 becomes 5 + 2 = 7, and the entry is restamped to 3.
  cache.insert(make_id(1), mesh_of(2));
  EXPECT_EQ(cache.triangles(), 7u);
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.find(make_id(1))->triangle_count(), 2u);
  EXPECT_EQ(cache.stamp(make_id(1)), 3u);
  cache.remove(make_id(2));
  // Removing an id that is not present leaves the total unchanged.
  cache.remove(make_id(9));
  EXPECT_EQ(cache.triangles(), 2u);
}

TEST(MeshCache, EvictKeepsABudgetAlreadyMet) {
  MeshCache cache;
  for (std::uint64_t id = 1; id <= 3; ++id) {
    cache.access(make_id(id));
    cache.insert(make_id(id), mesh_of(10));
  }
  // Ids 7 and 8 are absent, so nothing is protected; only a total above 30 would drop anything.
  cache.evict(30, make_id(7), make_id(8));
  EXPECT_EQ(cache.size(), 3u) << "a total equal to the budget is not exceeded";
}

TEST(MeshCache, EvictNeverDropsTheCurrentPair) {
  MeshCache cache;
  cache.access(make_id(1));
  cache.insert(make_id(1), mesh_of(10));
  cache.access(make_id(2));
  cache.insert(make_id(2), mesh_of(10));
  // Both entries are the protected pair, so eviction stops at 20 triangles, over the budget of 5,
  // rather than drop one.
  cache.evict(5, make_id(1), make_id(2));
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.triangles(), 20u);
}

TEST(MeshCache, EvictDropsTheOldestStampFirst) {
  MeshCache cache;
  for (std::uint64_t id = 1; id <= 5; ++id) {
    cache.access(make_id(id));
    cache.insert(make_id(id), mesh_of(10));
  }
  // 1 was used last, so 2 is now the oldest; 2 is part of the current pair and stays.
  cache.access(make_id(1));
  // Stamps are now 2, 3, 4 and 5 for ids 2 to 5 and 6 for id 1. Dropping 3, 4 and then 1 takes the
  // total from 50 to 40, 30 and 20.
  cache.evict(25, make_id(2), make_id(5));
  EXPECT_NE(cache.find(make_id(2)), nullptr);
  EXPECT_NE(cache.find(make_id(5)), nullptr);
  EXPECT_EQ(cache.find(make_id(3)), nullptr);
  EXPECT_EQ(cache.find(make_id(4)), nullptr);
  EXPECT_EQ(cache.find(make_id(1)), nullptr) << "still above budget after 3 and 4";
  EXPECT_EQ(cache.triangles(), 20u);
}

TEST(MeshCache, AccessedEntryIsTheLastToGo) {
  MeshCache cache;
  for (std::uint64_t id = 1; id <= 4; ++id) {
    cache.access(make_id(id));
    cache.insert(make_id(id), mesh_of(1));
  }
  // Id 1 is restamped to 5 after ids 2 to 4 at 2, 3 and 4, so reaching a budget of 1 drops 2, 3
  // and 4 in turn.
  cache.access(make_id(1));
  cache.evict(1, make_id(8), make_id(9));
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_NE(cache.find(make_id(1)), nullptr);
}

// The straightforward form of the cache: a map with stamps, eviction by scanning for the smallest.
class ReferenceCache {
 public:
  // Every call advances the clock, hit or miss.
  bool access(std::uint64_t id) {
    ++clock_;
    auto it = entries_.find(id);
    if (it == entries_.end()) return false;
    it->second.second = clock_;
    return true;
  }
  void insert(std::uint64_t id, std::uint64_t count) {
    // Removing first keeps a replaced entry's triangles from being counted twice.
    remove(id);
    entries_[id] = {count, clock_};
    triangles_ += count;
  }
  void remove(std::uint64_t id) {
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    triangles_ -= it->second.first;
    entries_.erase(it);
  }
  void evict(std::uint64_t budget, std::uint64_t a, std::uint64_t b) {
    // A total equal to the budget stays. Each pass scans for the smallest stamp outside a and b;
    // when only those remain, it returns with the total still over budget.
    while (triangles_ > budget) {
      auto oldest = entries_.end();
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == a || it->first == b) continue;
        if (oldest == entries_.end() || it->second.second < oldest->second.second) oldest = it;
      }
      if (oldest == entries_.end()) return;
      remove(oldest->first);
    }
  }
  // Maps an id to its triangle count and stamp; the members are public so the test reads them
  // directly.
  std::map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>> entries_;
  std::uint64_t clock_ = 0;
  std::uint64_t triangles_ = 0;
};

TEST(MeshCache, FollowsTheStampScanOnRandomRuns) {
  std::mt19937 rng(2024);
  std::vector<TriMesh> meshes;
  for (std::size_t n = 1; n <= 8; ++n) meshes.push_back(mesh_of(n));
  MeshCache cache;
  ReferenceCache reference;
  for (int step = 0; step < 5000; ++step) {
    // The clash run's calling order: access both of a pair, insert on a miss, evict, sometimes
    // remove a finished object.
    const std::uint64_t a = rng() % 40;
    // Both caches see the same draws. A size is drawn only on a miss, and the hit results are
    // asserted equal first, so the draw sequence stays in step. When a equals b, the second access
    // is a hit.
    const std::uint64_t b = rng() % 40;
    for (std::uint64_t id : {a, b}) {
      const bool hit = cache.access(make_id(id));
      ASSERT_EQ(hit, reference.access(id));
      if (!hit) {
        const std::size_t n = 1 + rng() % 8;
        cache.insert(make_id(id), meshes[n - 1]);
        reference.insert(id, n);
      }
    }
    // Budgets lie well below the 320 triangles that 40 ids of 8 triangles could hold.
    const std::uint64_t budget = 20 + rng() % 40;
    cache.evict(budget, make_id(a), make_id(b));
    reference.evict(budget, a, b);
    if (rng() % 4 == 0) {
      const std::uint64_t gone = rng() % 40;
      cache.remove(make_id(gone));
      reference.remove(gone);
    }
    ASSERT_EQ(cache.triangles(), reference.triangles_);
    ASSERT_EQ(cache.size(), reference.entries_.size());
    for (const auto& [id, entry] : reference.entries_) {
      // Matching stamps for every reference entry, together with equal size and total, tie both
      // caches' contents at each step.
      ASSERT_EQ(cache.stamp(make_id(id)), entry.second) << "step " << step;
    }
  }
}

}  // namespace
}  // namespace kv::clash
