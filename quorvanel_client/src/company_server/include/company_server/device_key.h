#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace qv {

// The device's Ed25519 key pair, made from a 32-byte seed. An immutable value; copies are
// independent. The secret half is wiped when a copy is destroyed. Any thread.
class DeviceKeyPair {
public:
    using PublicKey = std::array<std::uint8_t, 32>;
    using Signature = std::array<std::uint8_t, 64>;

    static DeviceKeyPair fromSeed(std::span<const std::uint8_t, 32> seed);

    DeviceKeyPair(const DeviceKeyPair&) = default;
    DeviceKeyPair& operator=(const DeviceKeyPair&) = default;
    ~DeviceKeyPair();

    const PublicKey& publicKey() const noexcept { return publicKey_; }

    // Standard Base64 (with padding) of the public key: 44 characters.
    std::string publicKeyBase64() const;

    // Detached Ed25519 signature of `message`.
    Signature sign(std::span<const std::uint8_t> message) const;

    bool operator==(const DeviceKeyPair& other) const noexcept { return publicKey_ == other.publicKey_; }

private:
    DeviceKeyPair() = default;

    PublicKey publicKey_{};
    std::array<std::uint8_t, 64> secretKey_{};
};

}  // namespace qv
