/*
 * Checks a cache of feature records keyed by object id: get analyses only on a miss and hands out
 * shared records, find never builds, a full cache is emptied whole before a new record goes in,
 * and erase and clear drop entries.
 */
#include <gtest/gtest.h>

#include "features/feature_cache.h"
#include "mesh_fixtures.h"

namespace kvr::test {
namespace {

using detail::FeatureCache;

TEST(FeatureCache, BuildsOnceAndReturnsTheSameRecord) {
    FeatureCache cache;
    const Mesh m = box(1, 2, 3);
    const auto first = cache.get(7, m.view());
    const auto second = cache.get(7, m.view());
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(*first, *detail::analyzeFeatures(m.view()));
    // find returns the cached pointer itself, and null for an id that was never built.
    EXPECT_EQ(cache.find(7).get(), first.get());
    EXPECT_EQ(cache.find(8), nullptr);
}

TEST(FeatureCache, EmptiesWholeWhenFullAndKeepsRecordsInUse) {
    FeatureCache cache;
    const Mesh m = box(1, 1, 1);
    const auto held = cache.get(1, m.view());
    for (std::uint32_t id = 2; id <= FeatureCache::kCapacity; ++id) cache.get(id, m.view());
    EXPECT_EQ(cache.size(), FeatureCache::kCapacity);
    // A hit never clears.
    cache.get(5, m.view());
    EXPECT_EQ(cache.size(), FeatureCache::kCapacity);
    // The 17th record empties the cache first.
    const auto fresh = cache.get(100, m.view());
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.find(1), nullptr);
    // A reader's reference outlives the cache's.
    EXPECT_EQ(held->pointCount(), 8u);
    // Both records come from the same box, so the one analysed after the clear compares equal to
    // the held one.
    EXPECT_EQ(*held, *fresh);
}

TEST(FeatureCache, EraseAndClear) {
    FeatureCache cache;
    const Mesh a = box(1, 1, 1), b = octagon();
    cache.get(1, a.view());
    cache.get(2, b.view());
    cache.erase(1);
    // Erasing an id that was never stored changes nothing.
    cache.erase(99);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.find(1), nullptr);
    // A new object under a reused id is analysed afresh.
    EXPECT_EQ(cache.get(1, b.view())->pointCount(), 8u);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
}  // namespace kvr::test
