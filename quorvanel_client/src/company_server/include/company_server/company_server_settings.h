#pragma once

#include <QUrl>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// Where the company server is and how its replies are recognised. These belong to the installation,
// not to the program: nothing is compiled in. An immutable value.
//
// The settings file is a JSON object:
//   { "base_address": "https://server.example", "public_key": "<44 characters of standard Base64>" }
// Environment variables QUENMOOR_SERVER_URL and QUENMOOR_SERVER_KEY, when both are set, take the
// place of the file.
// Whether `url` may be a server's base address: https, or plain http to a loopback host only (a local
// test server). Plain http elsewhere would let anyone on the path read or hold back what travels.
bool isSecureServerAddress(const QUrl& url);

// The Ed25519 public key in `base64`: exactly 44 characters of standard Base64 for 32 bytes; none
// otherwise.
std::optional<std::array<std::uint8_t, 32>> decodeServerKey(const std::string& base64);

struct CompanyServerSettings {
    // Base address that request paths ("/v1/...") are resolved against. https, or plain http for a
    // loopback host only (a local test server).
    QUrl baseAddress;
    // The server's Ed25519 public key; every reply must be signed with its secret half.
    std::array<std::uint8_t, 32> serverKey{};
    // Empty when the settings are usable; otherwise a Turkish text saying what is wrong, which every
    // request then fails with (as ServerUnreachable).
    std::string problem;

    bool usable() const noexcept { return problem.empty(); }

    // Settings from an address text and a Base64 key text, checked.
    static CompanyServerSettings fromValues(const std::string& baseAddress,
                                            const std::string& serverKeyBase64);

    // Settings from the first of `candidates` that exists (see the file form above).
    static CompanyServerSettings fromFiles(const std::vector<std::filesystem::path>& candidates);

    // The installation's settings: the environment variables when both are set; otherwise
    // "server.json" beside the program, then "data/server.json" beside it. Needs a
    // QCoreApplication (for the program's folder).
    static CompanyServerSettings load();
};

}  // namespace qv
