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
    // Both halves go through a full 64-bit mixer: ids need not be random (generated ids may share
    // or mirror halves), and a weak fold would put many of them in one bucket.
    return static_cast<std::size_t>(mix(id.high() + mix(id.low())));
  }

 private:
  static std::uint64_t mix(std::uint64_t x) noexcept {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
  }
};

}  // namespace kv::clash
