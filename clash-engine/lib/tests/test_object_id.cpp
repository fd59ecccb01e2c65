/*
 * Checks that ObjectId compares its bytes as unsigned values with the first byte first, and that
 * ObjectIdHash keeps ids with repeating or mirrored halves apart.
 */
#include <clash_engine/object_id.h>

#include <gtest/gtest.h>

#include <unordered_set>

namespace kv::clash {
namespace {

ObjectId from_bytes(std::initializer_list<std::uint8_t> head) {
  ObjectId id;
  std::size_t k = 0;
  for (std::uint8_t b : head) id.bytes[k++] = b;
  return id;
}

TEST(ObjectId, OrdersByUnsignedBytes) {
  // This holds only if bytes compare as unsigned.
  EXPECT_LT(from_bytes({0x7F}), from_bytes({0x80}));
  EXPECT_LT(from_bytes({0x00, 0xFF}), from_bytes({0x01, 0x00}));
  ObjectId low_differs = from_bytes({0x01});
  low_differs.bytes[15] = 0xFE;
  ObjectId low_larger = from_bytes({0x01});
  low_larger.bytes[15] = 0xFF;
  EXPECT_LT(low_differs, low_larger);
  ObjectId eighth = from_bytes({});
  eighth.bytes[7] = 1;
  ObjectId ninth = from_bytes({});
  ninth.bytes[8] = 0xFF;
  // Byte 7 is compared before byte 8.
  EXPECT_LT(ninth, eighth) << "the first half decides before the second";
  EXPECT_EQ(from_bytes({1, 2, 3}), from_bytes({1, 2, 3}));
}

TEST(ObjectId, HashSpreadsStructuredIds) {
  // Ids whose halves repeat or mirror each other must not share buckets.
  std::unordered_set<std::size_t> hashes;
  ObjectIdHash hash;
  for (std::uint64_t n = 0; n < 1000; ++n) {
    for (int pattern = 0; pattern < 3; ++pattern) {
      ObjectId id;
      // At n = 0 all three patterns give the same id, so the 3000 ids hold 2998 distinct ones.
      const std::uint64_t high = pattern == 0 ? n : (pattern == 1 ? n * 0x9E3779B97F4A7C15ull : 0);
      for (int k = 0; k < 8; ++k) {
        id.bytes[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(high >> (56 - 8 * k));
        id.bytes[static_cast<std::size_t>(8 + k)] = static_cast<std::uint8_t>(n >> (56 - 8 * k));
      }
      hashes.insert(hash(id));
    }
  }
  // With 2998 distinct ids, at most seven hash collisions pass.
  EXPECT_GT(hashes.size(), 2990u);
}

}  // namespace
}  // namespace kv::clash
