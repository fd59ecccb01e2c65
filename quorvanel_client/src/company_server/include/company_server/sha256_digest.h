#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace qv {

using Sha256 = std::array<std::uint8_t, 32>;

// The 32-byte SHA-256 of `bytes`. Any thread.
Sha256 digest(std::span<const std::uint8_t> bytes);

// The SHA-256 of the bytes of `text` as they are (callers pass UTF-8).
Sha256 digest(std::string_view text);

}  // namespace qv
