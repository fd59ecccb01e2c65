// The object cache against a plain list kept in order of use: the same objects are held and found,
// the least recently used is the one dropped, whatever the order of finds and inserts (indexes chosen
// so that many share table slots).
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>

#include "object_cache.h"

namespace qv::detail {
namespace {

ModelObject objectFor(qint64 index) {
    ModelObject object;
    object.renderId = static_cast<int>(index + 1);
    object.name = QString::number(index);
    return object;
}

TEST(ObjectCache, HoldsTheMostRecentlyUsedLikeAListInOrderOfUse) {
    for (const int capacity : {1, 3, 8, 512}) {
        SCOPED_TRACE(capacity);
        ObjectCache cache(capacity);
        std::list<qint64> used;  // most recent first
        std::mt19937 random(static_cast<unsigned>(capacity));
        // Few distinct indexes, some far apart, so that the table probes, wraps and moves entries back.
        std::uniform_int_distribution<qint64> pick(0, 3 * capacity);
        for (int step = 0; step < 20000; ++step) {
            qint64 index = pick(random);
            if (index % 5 == 0) index *= 1'000'003;
            const auto known = std::find(used.begin(), used.end(), index);
            const ModelObject* found = cache.find(index);
            if (known == used.end()) {
                ASSERT_EQ(found, nullptr) << "step " << step << " index " << index;
                cache.insert(index, objectFor(index));
                used.push_front(index);
                if (used.size() > static_cast<size_t>(capacity)) used.pop_back();
            } else {
                ASSERT_NE(found, nullptr) << "step " << step << " index " << index;
                EXPECT_EQ(*found, objectFor(index));
                used.splice(used.begin(), used, known);
            }
            ASSERT_EQ(cache.size(), static_cast<int>(used.size()));
            if (step % 5000 == 4999) {
                cache.clear();
                used.clear();
                ASSERT_EQ(cache.size(), 0);
            }
        }
        for (const qint64 index : used) {
            EXPECT_NE(cache.find(index), nullptr) << index;
        }
    }
}

}  // namespace
}  // namespace qv::detail
