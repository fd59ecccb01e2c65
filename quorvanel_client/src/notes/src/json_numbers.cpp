/*
 * Converts JSON numbers from cache files or server replies to 64-bit integers without an unchecked
 * conversion, and reads text members with a fallback. The note reading rules reach these through
 * the NlohmannValues adapter.
 */
#include "json_numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv::detail {

namespace {

// 2^63 exactly as a double: reals in [-2^63, 2^63) fit a signed 64-bit integer after truncation.
constexpr double kTwoTo63 = 9223372036854775808.0;

}  // namespace

std::optional<std::int64_t> wholeNumber(const nlohmann::ordered_json& value) {
    // nlohmann counts unsigned values as integers too, so they are kept out here and
    // bounds-checked below.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const std::uint64_t u = value.get<std::uint64_t>();
        // For example 9223372036854775808, one above the int64 maximum, reads as none.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_float()) {
        // Truncation comes first: -2.7 becomes -2, while 1e300 stays huge and fails the range
        // test. NaN and infinities fail isfinite.
        const double d = std::trunc(value.get<double>());
        if (!std::isfinite(d) || d < -kTwoTo63 || d >= kTwoTo63) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<std::int64_t> clampedNumber(const nlohmann::ordered_json& value, std::int64_t low,
                                          std::int64_t high) {
    if (!value.is_number()) return std::nullopt;
    // For example 5 with [0, 2] gives 2, and -1.9 truncates to -1 and then clamps to 0.
    if (const auto whole = wholeNumber(value)) return std::clamp(*whole, low, high);
    // Out of range: an unsigned above the top, or a huge real of either sign.
    if (value.is_number_unsigned()) return high;
    // A real beyond the range goes to the end on its side: -1e300 gives low, 1e300 gives high.
    return value.get<double>() < 0 ? low : high;
}

std::string textMember(const nlohmann::ordered_json& object, const char* key, const std::string& fallback) {
    const auto found = object.find(key);
    // A member that is present but of another type, such as a number or null, also gives the
    // fallback.
    return found != object.end() && found->is_string() ? found->get<std::string>() : fallback;
}

bool hasText(const nlohmann::ordered_json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string();
}

}  // namespace qv::detail
