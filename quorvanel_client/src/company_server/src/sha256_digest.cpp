/*
 * Computes SHA-256 with libsodium after making sure it is initialised. The string_view overload
 * hashes the text's bytes unchanged.
 */
#include "company_server/sha256_digest.h"

#include <sodium.h>

#include "sodium_ready.h"

namespace qv {

Sha256 digest(std::span<const std::uint8_t> bytes) {
    detail::ensureSodium();
    Sha256 out{};
    crypto_hash_sha256(out.data(), bytes.data(), bytes.size());
    return out;
}

Sha256 digest(std::string_view text) {
    return digest(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace qv
