#pragma once
// Object, layer and model identity: 16-byte UUIDs.
//
// Ids are compared as 16-byte strings, byte by byte, unsigned; that is the same order as the order of
// their lower-case text. Plain value type, any thread.

#include <array>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kv::model {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    friend bool operator==(const Uuid&, const Uuid&) = default;
    // Byte by byte, unsigned, compared as two big-endian 64-bit words: the reader's index check and
    // the clash plan's id lists sort and compare many ids, and a library call per comparison is
    // slower than the two words.
    friend std::strong_ordering operator<=>(const Uuid& a, const Uuid& b) noexcept {
        const std::uint64_t a0 = a.word(0);
        const std::uint64_t b0 = b.word(0);
        return a0 != b0 ? a0 <=> b0 : a.word(8) <=> b.word(8);
    }

    // 36-character lower-case hyphenated text (8-4-4-4-12 hex digits).
    std::string to_string() const;

private:
    // Bytes [at, at + 8) as a number whose order is theirs.
    std::uint64_t word(std::size_t at) const noexcept {
        std::uint64_t v;
        std::memcpy(&v, bytes.data() + at, 8);
        if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
        return v;
    }
};

// Accepts the 36-character hyphenated form and the 32-digit form without hyphens, in either letter
// case. Anything else (other lengths, braces, a "urn:uuid:" prefix, non-hex characters) gives no value.
std::optional<Uuid> parse_uuid(std::string_view text);

struct UuidHash {
    std::size_t operator()(const Uuid& id) const noexcept;
};

}  // namespace kv::model
