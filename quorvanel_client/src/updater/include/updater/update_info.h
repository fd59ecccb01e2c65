#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "updater/release_version.h"

namespace qv {

// The content of a valid version file: the release it offers. An immutable value.
//
// The version file is one UTF-8 JSON object:
//   "version"  text: 1 to 4 whole numbers (0 or more) joined by "." (blanks around it allowed)
//   "file"     text: a bare name matching ^[A-Za-z0-9._-]+\.tar\.gz$, relative to the version file
//   "sha256"   text: 64 lower-case hexadecimal digits, the package's SHA-256
//   "size"     integer above 0 (1000.0 does not qualify): the package's length in bytes
//   "notes"    text, optional: release notes (any other type counts as none)
// Other keys are ignored.
struct UpdateInfo {
    QString version;  // as the file gives it, not trimmed
    QUrl file;        // "file" resolved against the version file's address
    std::string sha256;
    std::int64_t size = 0;
    QString notes;

    // The info in `text`, or none when it is not such an object. `versionFile` is the address the
    // text came from.
    static std::optional<UpdateInfo> parse(const QByteArray& text, const QUrl& versionFile);
};

}  // namespace qv
