/*
 * Builds the device's libsodium Ed25519 signing pair from a 32-byte seed and signs request bytes;
 * the same seed always gives the same pair, and the secret half is wiped on destruction.
 */
#include "company_server/device_key.h"

#include <sodium.h>

#include <QByteArray>

#include "sodium_ready.h"

namespace qv {

DeviceKeyPair DeviceKeyPair::fromSeed(std::span<const std::uint8_t, 32> seed) {
    detail::ensureSodium();
    DeviceKeyPair pair;
    crypto_sign_seed_keypair(pair.publicKey_.data(), pair.secretKey_.data(), seed.data());
    return pair;
}

DeviceKeyPair::~DeviceKeyPair() {
    sodium_memzero(secretKey_.data(), secretKey_.size());
}

std::string DeviceKeyPair::publicKeyBase64() const {
    const QByteArray raw(reinterpret_cast<const char*>(publicKey_.data()),
                         static_cast<qsizetype>(publicKey_.size()));
    return raw.toBase64().toStdString();
}

DeviceKeyPair::Signature DeviceKeyPair::sign(std::span<const std::uint8_t> message) const {
    Signature signature{};
    // The signature-length output is skipped (null) because crypto_sign_detached always writes
    // crypto_sign_BYTES.
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), secretKey_.data());
    return signature;
}

}  // namespace qv
