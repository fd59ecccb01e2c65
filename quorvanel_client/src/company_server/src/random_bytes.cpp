/*
 * Returns `count` bytes from libsodium's random generator after making sure the library is
 * initialised; a zero count yields an empty vector without calling the generator.
 */
#include "company_server/random_bytes.h"

#include <sodium.h>

#include "sodium_ready.h"

namespace qv {

std::vector<std::uint8_t> randomBytes(std::size_t count) {
    detail::ensureSodium();
    std::vector<std::uint8_t> bytes(count);
    if (count > 0) {
        randombytes_buf(bytes.data(), count);
    }
    return bytes;
}

}  // namespace qv
