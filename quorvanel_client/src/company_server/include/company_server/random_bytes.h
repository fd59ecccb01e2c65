#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

// `count` bytes from the operating system's cryptographically secure random source (libsodium's
// generator). Any thread. Never fails once libsodium has initialised; aborts the process when it
// cannot, because no key or nonce may be made without a working random source.
std::vector<std::uint8_t> randomBytes(std::size_t count);

}  // namespace qv
