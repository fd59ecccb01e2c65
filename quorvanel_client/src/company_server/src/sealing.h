#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "company_server/device_identity.h"
#include "company_server/sha256_digest.h"

namespace qv::detail {

// Labels of the two sealing keys of account.json. They must never change between releases, or
// stored tokens and device keys stop opening.
inline constexpr std::string_view kRememberLabel = "kv-remember-key-1";
inline constexpr std::string_view kSeedLabel = "kv-device-key";
static_assert(kRememberLabel.size() == 17);
static_assert(kSeedLabel.size() == 13);

// The sealing key of `label` for this device: digest(label + "|" + identity.raw()).
Sha256 wrapping(std::string_view label, const DeviceIdentity& identity);

// Standard Base64 of a fresh 12-byte nonce, the ChaCha20-Poly1305 (IETF) ciphertext of `plain` and
// its 16-byte tag; no associated data.
std::string seal(std::span<const std::uint8_t> plain, const Sha256& key);

// The plaintext of a sealed value, or nothing when `value` is not a string, is not Base64, is too
// short or does not authenticate under `key`.
std::optional<std::vector<std::uint8_t>> unseal(const nlohmann::ordered_json& value, const Sha256& key);

}  // namespace qv::detail
