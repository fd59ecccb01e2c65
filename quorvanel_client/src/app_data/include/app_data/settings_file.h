#pragma once

#include <app_data/app_language.h>

#include <QString>

namespace qv {

// The contents of settings.json: a JSON object with exactly the keys "language" ("tr" or "en")
// and "guideSeen" (boolean), written in that order.
struct AppSettings {
    AppLanguage language = AppLanguage::tr;
    bool guideSeen = true;

    friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

// The settings a start begins with when `path` is read: the language from the system language code
// ("tr..." in any case gives Turkish, anything else English) and the guide not yet seen; then, when
// the file exists and holds a JSON object, a "language" value naming a language replaces the
// system's choice (other values are ignored) and "guideSeen" is true exactly when it is the boolean
// true. A missing, unreadable or malformed file leaves the system's choice. Never throws.
AppSettings readSettingsFile(const QString& path, const QString& systemLanguageCode);

// The file's bytes for `settings` (pretty-printed, keys in the fixed order).
QByteArray encodeSettings(const AppSettings& settings);

// Writes `settings` to `path` through writeFileReplacing (folder created when missing). Returns false
// on a file-system failure, which callers ignore: the settings then apply only to this run.
bool writeSettingsFile(const QString& path, const AppSettings& settings);

}  // namespace qv
