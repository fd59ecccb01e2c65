#pragma once

#include <QUrl>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// Where releases come from and whose signature they must carry. These belong to the installation:
// no address and no key are compiled in. An immutable value.
//
// The settings file is a JSON object:
//   { "base_address": "https://updates.example", "public_key": "<44 characters of standard Base64>" }
// The environment variables QUENMOOR_UPDATE_URL and QUENMOOR_UPDATE_KEY, when both are set, take the
// place of the file.
struct UpdateSettings {
    // https, or plain http for a loopback host only (a local test server).
    QUrl baseAddress;
    // Ed25519 public key that signs the version file.
    std::array<std::uint8_t, 32> releaseKey{};

    // The version file's address: the base address followed by "/indir/surum.json".
    QUrl versionFile() const;

    // Settings from an address and a Base64 key; none (with `problem` set) when either is unusable.
    static std::optional<UpdateSettings> fromValues(const std::string& baseAddress,
                                                    const std::string& keyBase64,
                                                    std::string* problem = nullptr);
    // Settings from the first of `candidates` that exists; none when none exists or it is unusable.
    static std::optional<UpdateSettings> fromFiles(const std::vector<std::filesystem::path>& candidates,
                                                   std::string* problem = nullptr);
    // The installation's settings: the environment variables when both are set; otherwise
    // "update.json" beside the program, then "data/update.json" beside it. None: no updates.
    static std::optional<UpdateSettings> load(std::string* problem = nullptr);
};

}  // namespace qv
