// Object ids for tests: a number written big-endian into the last eight bytes, optionally with a
// distinct first byte so that byte order and number order can be told apart.
#pragma once

#include <clash_engine/object_id.h>

namespace kv::clash::testing {

inline ObjectId make_id(std::uint64_t low, std::uint8_t first_byte = 0) {
  ObjectId id;
  id.bytes[0] = first_byte;
  for (int k = 0; k < 8; ++k) id.bytes[15 - k] = static_cast<std::uint8_t>(low >> (8 * k));
  return id;
}

}  // namespace kv::clash::testing
