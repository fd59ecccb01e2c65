/*
 * Reads and writes the app's settings as a small JSON object holding a language name and a
 * guide-seen flag. readSettingsFile starts from defaults and replaces only the fields the file
 * gives with the expected type, so a missing, unopenable, malformed or oddly shaped file still
 * yields usable settings. encodeSettings fixes the key order, and writeSettingsFile creates the
 * folder before passing those bytes to the replacing writer.
 */
#include <app_data/safe_file_write.h>
#include <app_data/settings_file.h>
#include <json_input/nesting_limit.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

namespace qv {

AppSettings readSettingsFile(const QString& path, const QString& systemLanguageCode) {
    AppSettings settings;
    settings.guideSeen = false;
    // Any system code starting with "tr" in any letter case ("tr_TR", "TR") picks tr; every other
    // code, including an empty one, picks en.
    settings.language =
        systemLanguageCode.toLower().startsWith(QStringLiteral("tr")) ? AppLanguage::tr : AppLanguage::en;

    QFile file(path);
    // A folder at the path exists but cannot be opened as a file, so it also falls back to the
    // defaults.
    if (path.isEmpty() || !file.exists() || !file.open(QIODevice::ReadOnly)) {
        return settings;
    }
    const QByteArray bytes = file.readAll();
    // Malformed or too deeply nested text counts as malformed: the defaults stay.
    const auto json = kv::json::parse_limited_or_discarded(
        std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (json.is_discarded() || !json.is_object()) {
        return settings;
    }
    if (const auto language = json.find("language"); language != json.end() && language->is_string()) {
        const QString name = QString::fromStdString(language->get<std::string>());
        // A name that matches no member, such as "de", leaves the system-derived language in
        // place.
        for (AppLanguage member : kAppLanguages) {
            if (name == appLanguageName(member)) {
                settings.language = member;
            }
        }
    }
    const auto guideSeen = json.find("guideSeen");
    // Only a JSON true sets the flag; the text "true", a number or a missing key all read as
    // false.
    settings.guideSeen = guideSeen != json.end() && guideSeen->is_boolean() && guideSeen->get<bool>();
    return settings;
}

QByteArray encodeSettings(const AppSettings& settings) {
    nlohmann::ordered_json json;
    json["language"] = appLanguageName(settings.language).toStdString();
    json["guideSeen"] = settings.guideSeen;
    // ordered_json keeps "language" before "guideSeen", and dump(2) indents by two spaces.
    return QByteArray::fromStdString(json.dump(2));
}

bool writeSettingsFile(const QString& path, const AppSettings& settings) {
    // The replacing writer never creates folders; the support folder is ours to create.
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    return writeFileReplacing(path, encodeSettings(settings));
}

}  // namespace qv
