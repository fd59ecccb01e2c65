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

std::optional<Uuid> parse_digits(std::string_view digits) {
    Uuid id;
    for (std::size_t i = 0; i < 16; ++i) {
        const int hi = hex_value(digits[2 * i]);
        const int lo = hex_value(digits[2 * i + 1]);
        if ((hi | lo) < 0) return std::nullopt;
        id.bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return id;
}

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
    if (text.size() == 32) return parse_digits(text);
    if (text.size() != 36) return std::nullopt;
    char digits[32];
    std::size_t n = 0;
    for (std::size_t i = 0; i < 36; ++i) {
        const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen_place != (text[i] == '-')) return std::nullopt;
        if (!hyphen_place) digits[n++] = text[i];
    }
    return parse_digits(std::string_view(digits, 32));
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
