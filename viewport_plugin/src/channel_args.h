#pragma once

// Lenient reading of channel arguments. Numbers arrive as int32, int64, float64 or bool (true 1,
// false 0) and are read as double; any other kind counts as absent.

#include <embedding/encodable_value.h>

#include <cstdint>
#include <optional>
#include <string>

namespace quorvanel::detail {

std::optional<double> ReadNumberArg(const embedding::EncodableValue& args, const char* key);

// A number from 0 to 16384 (a NaN is not), truncated.
std::optional<uint32_t> ReadPixelArg(const embedding::EncodableValue& args, const char* key);

// Truncation towards zero into the target range; nullopt when the value is NaN or outside it.
std::optional<int64_t> TruncateToInt64(double value);
std::optional<uint32_t> TruncateToUint32(double value);
std::optional<int32_t> TruncateToInt32(double value);

// A double as a float; beyond the float range it becomes an infinity explicitly (which the renderer
// and the loader refuse as not finite) instead of going through an out-of-range conversion.
float ToFloat(double value);

}  // namespace quorvanel::detail
