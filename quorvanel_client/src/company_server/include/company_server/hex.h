#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qv {

// Two lower-case hexadecimal digits per byte, in order, with no separators. Empty input gives "".
std::string hex(std::span<const std::uint8_t> bytes);

}  // namespace qv
