/*
 * Finds the update server and the key its version file must be signed with. load prefers two
 * environment variables when both are non-empty. Otherwise it tries update.json beside the
 * program, then in its data folder. Both routes end in fromValues, which checks the address and
 * decodes the key. Every refusal returns nothing and, when the caller passed a string, leaves a
 * one-line reason in it.
 */
#include "updater/update_settings.h"

#include <company_server/company_server_settings.h>
#include <json_input/nesting_limit.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace qv {

namespace {

// The reason is written only through a non-null pointer, so a caller that passes none still just
// gets nothing.
std::optional<UpdateSettings> refuse(std::string* problem, const char* text) {
    if (problem) *problem = text;
    return std::nullopt;
}

}  // namespace

QUrl UpdateSettings::versionFile() const {
    QUrl file = baseAddress;
    QString path = file.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    file.setPath(path + QStringLiteral("/indir/surum.json"));
    return file;
}

std::optional<UpdateSettings> UpdateSettings::fromValues(const std::string& baseAddress,
                                                         const std::string& keyBase64, std::string* problem) {
    const QUrl url(QString::fromStdString(baseAddress), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return refuse(problem, "the update address is not valid");
    if (!isSecureServerAddress(url)) return refuse(problem, "the update address must start with https");
    const auto key = decodeServerKey(keyBase64);
    if (!key) return refuse(problem, "the update key is not a 32-byte Base64 key");
    UpdateSettings settings;
    settings.baseAddress = url;
    settings.releaseKey = *key;
    return settings;
}

std::optional<UpdateSettings> UpdateSettings::fromFiles(const std::vector<std::filesystem::path>& candidates,
                                                        std::string* problem) {
    // The first candidate that exists decides: a problem in it is reported and later candidates
    // are not tried.
    for (const std::filesystem::path& candidate : candidates) {
        QFile file(QString::fromStdString(candidate.string()));
        if (!file.exists()) continue;
        // A file over 65536 bytes is refused before anything is read.
        if (!file.open(QIODevice::ReadOnly) || file.size() > 65536)
            return refuse(problem, "the update settings file cannot be read");
        const QByteArray text = file.readAll();
        const auto content =
            kv::json::parse_limited_or_discarded(std::string_view(text.constData(), text.size()));
        // Text that fails to parse comes back discarded, which is not an object, so it is refused
        // here as well.
        if (!content.is_object()) return refuse(problem, "the update settings file is not a JSON object");
        const auto address = content.find("base_address");
        const auto key = content.find("public_key");
        if (address == content.end() || !address->is_string() || key == content.end() || !key->is_string())
            return refuse(problem, "the update settings file lacks base_address or public_key");
        return fromValues(address->get<std::string>(), key->get<std::string>(), problem);
    }
    return refuse(problem, "no update server is configured");
}

std::optional<UpdateSettings> UpdateSettings::load(std::string* problem) {
    const char* url = std::getenv("QUENMOOR_UPDATE_URL");
    const char* key = std::getenv("QUENMOOR_UPDATE_KEY");
    if (url != nullptr && key != nullptr && *url != '\0' && *key != '\0')
        return fromValues(url, key, problem);
    const std::filesystem::path programFolder = QCoreApplication::applicationDirPath().toStdString();
    return fromFiles({programFolder / "update.json", programFolder / "data" / "update.json"}, problem);
}

}  // namespace qv
