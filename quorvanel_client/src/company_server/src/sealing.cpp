/*
 * Derives a sealing key per device by hashing a label together with the device identity, and seals
 * or opens byte strings with libsodium's ChaCha20-Poly1305 (IETF), carried as Base64 text. seal
 * puts a random nonce in front of the ciphertext and its tag, and unseal reads that layout back
 * from a JSON string. unseal returns nothing on any wrong type, wrong encoding, wrong length or
 * failed authentication. Both call ensureSodium before using libsodium.
 */
#include "sealing.h"

#include <sodium.h>

#include <QByteArray>
#include <nlohmann/json.hpp>

#include "company_server/random_bytes.h"
#include "sodium_ready.h"

namespace qv::detail {

namespace {
constexpr std::size_t kNonceSize = crypto_aead_chacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_chacha20poly1305_ietf_ABYTES;
static_assert(kNonceSize == 12 && kTagSize == 16);
}  // namespace

Sha256 wrapping(std::string_view label, const DeviceIdentity& identity) {
    std::string material(label);
    material += '|';
    material += identity.raw();
    // With label "kv-device-key", the hashed text is "kv-device-key|" followed by the raw
    // identity.
    return digest(material);
}

std::string seal(std::span<const std::uint8_t> plain, const Sha256& key) {
    ensureSodium();
    const std::vector<std::uint8_t> nonce = randomBytes(kNonceSize);
    // For a 5-byte plaintext the buffer is 12 + 5 + 16 = 33 bytes, which becomes 44 Base64
    // characters.
    std::vector<std::uint8_t> sealed(kNonceSize + plain.size() + kTagSize);
    std::copy(nonce.begin(), nonce.end(), sealed.begin());
    unsigned long long sealedLength = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt(sealed.data() + kNonceSize, &sealedLength, plain.data(),
                                              plain.size(), nullptr, 0, nullptr, nonce.data(), key.data());
    // sealedLength is the plaintext size plus the tag, so the result keeps the nonce in front.
    sealed.resize(kNonceSize + sealedLength);
    const QByteArray raw(reinterpret_cast<const char*>(sealed.data()), static_cast<qsizetype>(sealed.size()));
    return raw.toBase64().toStdString();
}

std::optional<std::vector<std::uint8_t>> unseal(const nlohmann::ordered_json& value, const Sha256& key) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    ensureSodium();
    const std::string& text = value.get_ref<const std::string&>();
    const auto decoded =
        QByteArray::fromBase64Encoding(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    const QByteArray& sealed = *decoded;
    // Anything under 28 bytes cannot hold a nonce and a tag. Exactly 28 bytes can open to an empty
    // plaintext.
    if (static_cast<std::size_t>(sealed.size()) < kNonceSize + kTagSize) {
        return std::nullopt;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(sealed.constData());
    // cipherLength counts the ciphertext together with its trailing tag, which is the length
    // decrypt expects.
    const std::size_t cipherLength = static_cast<std::size_t>(sealed.size()) - kNonceSize;
    std::vector<std::uint8_t> plain(cipherLength - kTagSize);
    unsigned long long plainLength = 0;
    // A nonzero result means the tag did not match this key and nonce, so the partly written
    // buffer is dropped.
    if (crypto_aead_chacha20poly1305_ietf_decrypt(plain.data(), &plainLength, nullptr, bytes + kNonceSize,
                                                  cipherLength, nullptr, 0, bytes, key.data()) != 0) {
        return std::nullopt;
    }
    plain.resize(plainLength);
    return plain;
}

}  // namespace qv::detail
