#include <app_data/lost_file_aside.h>
#include <json_input/nesting_limit.h>
#include <model_files/model_file_io.h>

#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

namespace qv {

namespace {

// The object of a format-1 file at `path` (a regular file), or none.
std::optional<nlohmann::ordered_json> decodeModelFile(const QString& path, qint64 size) {
    if (size > kModelFileByteLimit) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // The size measured, plus one byte to notice a file that grew since: it is being written by
    // someone else and counts as unreadable.
    const QByteArray bytes = file.read(size + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > size) {
        return std::nullopt;
    }
    auto json = kv::json::parse_limited_or_discarded(std::string_view(bytes.constData(), bytes.size()));
    if (json.is_discarded() || !json.is_object()) {
        return std::nullopt;
    }
    const auto format = json.find("format");
    if (format == json.end() || !format->is_number() || *format != 1) {
        return std::nullopt;
    }
    return json;
}

}  // namespace

std::optional<nlohmann::ordered_json> readModelFileObject(const QString& path) {
    const QFileInfo info(path);
    // Only regular files: opening a planted pipe would block the UI thread, a device never ends.
    if (!info.isFile()) {
        return std::nullopt;
    }
    std::optional<nlohmann::ordered_json> json = decodeModelFile(path, info.size());
    if (!json) {
        // Whatever it holds is not read: its first rewrite keeps a copy.
        markReadWithLoss(path);
    }
    return json;
}

QByteArray encodeModelFile(const nlohmann::ordered_json& json) {
    // Texts come from QString, so they are valid UTF-8; replacing keeps dump() from throwing anyway.
    return QByteArray::fromStdString(
        json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace qv
