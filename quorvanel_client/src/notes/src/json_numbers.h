#pragma once

// Reading whole numbers from JSON that came from a file or the server: a value outside the 64-bit
// range (1e300, a huge unsigned) is never converted blindly.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace qv::detail {

// An integer value as it is, a real cut toward zero; none for other kinds, for reals outside the
// 64-bit range and for unsigned values above its top.
std::optional<std::int64_t> wholeNumber(const nlohmann::ordered_json& value);

// A number clamped to [low, high] (a real cut toward zero first, out-of-range values to the nearer
// end); none for other kinds.
std::optional<std::int64_t> clampedNumber(const nlohmann::ordered_json& value, std::int64_t low,
                                          std::int64_t high);

// Member `key` when it is a text, else `fallback`.
std::string textMember(const nlohmann::ordered_json& object, const char* key, const std::string& fallback);

// Whether member `key` is present and a text.
bool hasText(const nlohmann::ordered_json& object, const char* key);

// The value adapter of the note reading rules (note_reading.h) over nlohmann values.
struct NlohmannValues {
    using V = nlohmann::ordered_json;
    static bool isObject(const V& v) { return v.is_object(); }
    static bool isArray(const V& v) { return v.is_array(); }
    static bool isString(const V& v) { return v.is_string(); }
    static bool isNumber(const V& v) { return v.is_number(); }
    static bool isNull(const V& v) { return v.is_null(); }
    static const V* member(const V& v, const char* key) {
        if (!v.is_object()) return nullptr;
        const auto found = v.find(key);
        return found == v.end() ? nullptr : &*found;
    }
    static std::string text(const V& v) { return v.get<std::string>(); }
    static std::size_t size(const V& v) { return v.size(); }
    static const V& at(const V& v, std::size_t i) { return v[i]; }
    static double real(const V& v) { return v.get<double>(); }
    static std::optional<std::int64_t> whole(const V& v) { return wholeNumber(v); }
    static bool unsignedTooBig(const V& v) { return v.is_number_unsigned() && !wholeNumber(v); }
};

}  // namespace qv::detail
