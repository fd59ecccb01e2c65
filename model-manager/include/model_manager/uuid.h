#pragma once
// Object, layer and model identity: 16-byte UUIDs.
//
// Ids are compared as 16-byte strings, byte by byte, unsigned; that is the same order as the order of
// their lower-case text. Plain value type, any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kv::model {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

    // 36-character lower-case hyphenated text (8-4-4-4-12 hex digits).
    std::string to_string() const;
};

// Accepts the 36-character hyphenated form and the 32-digit form without hyphens, in either letter
// case. Anything else (other lengths, braces, a "urn:uuid:" prefix, non-hex characters) gives no value.
std::optional<Uuid> parse_uuid(std::string_view text);

struct UuidHash {
    std::size_t operator()(const Uuid& id) const noexcept;
};

}  // namespace kv::model
