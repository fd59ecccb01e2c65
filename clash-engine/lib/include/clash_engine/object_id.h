// Object identity in the clash engine: a 16-byte UUID, ordered byte by byte as unsigned values (the
// same as two big-endian 64-bit halves). Plain value type.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>

namespace kv::clash {

struct ObjectId {
  std::array<std::uint8_t, 16> bytes{};

  // First eight bytes as a big-endian number; comparing (high, low) equals comparing the bytes.
  std::uint64_t high() const noexcept { return load(0); }
  std::uint64_t low() const noexcept { return load(8); }

  friend bool operator==(const ObjectId&, const ObjectId&) = default;
  friend std::strong_ordering operator<=>(const ObjectId& x, const ObjectId& y) noexcept {
    if (auto c = x.high() <=> y.high(); c != 0) return c;
    return x.low() <=> y.low();
  }

 private:
  std::uint64_t load(std::size_t at) const noexcept {
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < 8; ++k) v = (v << 8) | bytes[at + k];
    return v;
  }
};

struct ObjectIdHash {
  std::size_t operator()(const ObjectId& id) const noexcept {
    // UUIDs are already well mixed; fold the halves and scramble once for ids that are not random.
    std::uint64_t h = id.high() ^ (id.low() * 0x9E3779B97F4A7C15ull);
    h ^= h >> 32;
    return static_cast<std::size_t>(h * 0xD6E8FEB86659FD93ull);
  }
};

}  // namespace kv::clash
