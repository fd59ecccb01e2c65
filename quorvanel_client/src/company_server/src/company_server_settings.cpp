/*
 * Finds the company server's base address and public key, from two environment variables or else
 * from a server.json in or under the program's folder, and turns them into settings. Every
 * rejected input yields settings with only a Turkish problem text set, so callers get a value and
 * not an exception.
 */
#include "company_server/company_server_settings.h"

#include <json_input/nesting_limit.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QHostAddress>
#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "private_file.h"

namespace qv {

namespace {

CompanyServerSettings withProblem(std::string problem) {
    CompanyServerSettings settings;
    settings.problem = std::move(problem);
    return settings;
}

bool isLoopbackHost(const QString& host) {
    // The name localhost in any letter case counts as loopback; other names are not resolved, and
    // only literal addresses are checked.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

}  // namespace

bool isSecureServerAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") ||
           (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

std::optional<std::array<std::uint8_t, 32>> decodeServerKey(const std::string& base64) {
    const auto key = QByteArray::fromBase64Encoding(QByteArray::fromStdString(base64),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    // 32 bytes encode to exactly 44 base64 characters (eleven 4-character groups, the last ending
    // in one '='), so only the padded form of a 32-byte key passes.
    if (!key || (*key).size() != 32 || base64.size() != 44) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 32> bytes{};
    std::copy((*key).begin(), (*key).end(), bytes.begin());
    return bytes;
}

CompanyServerSettings CompanyServerSettings::fromValues(const std::string& baseAddress,
                                                        const std::string& serverKeyBase64) {
    const QUrl url(QString::fromStdString(baseAddress), QUrl::StrictMode);
    // A URL with no host, such as a bare path, is refused here.
    if (!url.isValid() || url.host().isEmpty()) {
        return withProblem("firma sunucusunun adresi geçersiz");
    }
    if (!isSecureServerAddress(url)) {
        return withProblem("firma sunucusunun adresi https ile başlamalı");
    }
    const auto key = decodeServerKey(serverKeyBase64);
    if (!key) {
        return withProblem("firma sunucusunun açık anahtarı geçersiz");
    }
    CompanyServerSettings settings;
    settings.baseAddress = url;
    settings.serverKey = *key;
    return settings;
}

CompanyServerSettings CompanyServerSettings::fromFiles(const std::vector<std::filesystem::path>& candidates) {
    for (const std::filesystem::path& file : candidates) {
        std::error_code ec;
        // A path whose existence cannot be checked counts as absent, like a missing one.
        if (!std::filesystem::exists(file, ec)) {
            continue;
        }
        const std::optional<std::string> text = detail::readWholeFile(file);
        const nlohmann::ordered_json content =
            text ? kv::json::parse_limited_or_discarded(*text) : nlohmann::ordered_json();
        // The first existing file decides: if it is unreadable or not a JSON object, later
        // candidates are not tried.
        if (!content.is_object()) {
            return withProblem("firma sunucusunun ayar dosyası okunamadı");
        }
        const auto address = content.find("base_address");
        const auto key = content.find("public_key");
        if (address == content.end() || !address->is_string() || key == content.end() || !key->is_string()) {
            return withProblem("firma sunucusunun ayar dosyasında adres ya da anahtar eksik");
        }
        return fromValues(address->get<std::string>(), key->get<std::string>());
    }
    return withProblem("firma sunucusu ayarlanmamış");
}

CompanyServerSettings CompanyServerSettings::load() {
    const char* url = std::getenv("QUENMOOR_SERVER_URL");
    const char* key = std::getenv("QUENMOOR_SERVER_KEY");
    // Both variables must be set and non-empty to override the files; one alone is ignored.
    if (url != nullptr && key != nullptr && *url != '\0' && *key != '\0') {
        return fromValues(url, key);
    }
    const std::filesystem::path programFolder = QCoreApplication::applicationDirPath().toStdString();
    return fromFiles({programFolder / "server.json", programFolder / "data" / "server.json"});
}

}  // namespace qv
