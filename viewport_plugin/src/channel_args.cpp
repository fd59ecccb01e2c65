/*
 * Turns loose channel arguments into checked numbers. Every reader goes through ReadNumberArg, and
 * each truncation refuses NaN and out-of-range values before casting, since converting such a
 * double to an integer is undefined.
 */
#include "channel_args.h"

#include <cfloat>
#include <cmath>

namespace quorvanel::detail {

std::optional<double> ReadNumberArg(const embedding::EncodableValue& args, const char* key) {
    const embedding::EncodableValue* value = args.Find(key);
    if (!value) return std::nullopt;
    if (auto v = std::get_if<int32_t>(value)) return double(*v);
    if (auto v = std::get_if<int64_t>(value)) return double(*v);
    if (auto v = std::get_if<double>(value)) return *v;
    if (auto v = std::get_if<bool>(value)) return *v ? 1.0 : 0.0;
    return std::nullopt;
}

std::optional<uint32_t> ReadPixelArg(const embedding::EncodableValue& args, const char* key) {
    auto value = ReadNumberArg(args, key);
    if (!value || !(*value >= 0.0 && *value <= 16384.0)) return std::nullopt;
    return uint32_t(*value);
}

std::optional<int64_t> TruncateToInt64(double value) {
    // 2^63 is exact in double; the range check keeps the conversion defined.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return std::nullopt;
    return int64_t(value);
}

std::optional<uint32_t> TruncateToUint32(double value) {
    // The exclusive bounds lie one past each end, so every value that truncates into range is
    // kept, e.g. -0.9 gives 0 and 4294967295.9 gives 4294967295.
    if (!(value > -1.0 && value < 4294967296.0)) return std::nullopt;
    return uint32_t(value);
}

std::optional<int32_t> TruncateToInt32(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return std::nullopt;
    return int32_t(value);
}

float ToFloat(double value) {
    if (value > FLT_MAX) return INFINITY;
    if (value < -FLT_MAX) return -INFINITY;
    return float(value);
}

}  // namespace quorvanel::detail
