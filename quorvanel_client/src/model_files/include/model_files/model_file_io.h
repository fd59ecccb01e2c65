#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace qv {

// Per-model files come from outside (packages, shared model files): a larger one is not read at all
// and counts as unreadable, so opening a model neither stalls the UI thread nor exhausts memory.
inline constexpr qint64 kModelFileByteLimit = 64LL * 1024 * 1024;

// The decoded top-level object of a per-model JSON file whose "format" is 1. None when the file is
// missing, not a regular file (a folder, a pipe, a device), over kModelFileByteLimit, unreadable, not
// JSON, not an object, or of another format. Never throws, never writes. UI thread (synchronous).
std::optional<nlohmann::ordered_json> readModelFileObject(const QString& path);

// The bytes of a per-model file: JSON without indentation, UTF-8.
QByteArray encodeModelFile(const nlohmann::ordered_json& json);

}  // namespace qv
