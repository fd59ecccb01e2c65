#include "model_manager/uuid.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace kv::model {

namespace {

// Value of each byte as a hexadecimal digit, or -1. A table: package opening reads two ids per object,
// and the digits of random ids defeat branch prediction.
constexpr std::array<std::int8_t, 256> kHexValues = [] {
    std::array<std::int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
    return table;
}();

int hex_value(char c) { return kHexValues[static_cast<unsigned char>(c)]; }

// Parses 16 bytes whose two hexadecimal digits start at text[at[i]].
std::optional<Uuid> parse_digits(const char* text, const std::array<std::uint8_t, 16>& at) {
    Uuid id;
    int bad = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        const int hi = hex_value(text[at[i]]);
        const int lo = hex_value(text[at[i] + 1]);
        bad |= hi | lo;
        id.bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    if (bad < 0) return std::nullopt;
    return id;
}

constexpr std::array<std::uint8_t, 16> kPlainDigits = {0,  2,  4,  6,  8,  10, 12, 14,
                                                       16, 18, 20, 22, 24, 26, 28, 30};
constexpr std::array<std::uint8_t, 16> kHyphenatedDigits = {0,  2,  4,  6,  9,  11, 14, 16,
                                                            19, 21, 24, 26, 28, 30, 32, 34};

}  // namespace

std::string Uuid::to_string() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 15]);
    }
    return text;
}

std::optional<Uuid> parse_uuid(std::string_view text) {
    if (text.size() == 32) return parse_digits(text.data(), kPlainDigits);
    if (text.size() != 36) return std::nullopt;
    // Hyphens exactly at 8, 13, 18 and 23; every other place is a digit (a hyphen is not one).
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return std::nullopt;
    return parse_digits(text.data(), kHyphenatedDigits);
}

std::size_t UuidHash::operator()(const Uuid& id) const noexcept {
    // Ids are random or hash-derived; folding the two halves spreads them well enough.
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::memcpy(&a, id.bytes.data(), 8);
    std::memcpy(&b, id.bytes.data() + 8, 8);
    std::uint64_t h = a ^ (b * 0x9e3779b97f4a7c15ULL);
    h ^= h >> 31;
    return static_cast<std::size_t>(h * 0xbf58476d1ce4e5b9ULL);
}

}  // namespace kv::model
