#include <json_input/nesting_limit.h>
#include <model_files/model_file_io.h>

#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

namespace qv {

std::optional<nlohmann::ordered_json> readModelFileObject(const QString& path) {
    const QFileInfo info(path);
    // Only regular files: opening a planted pipe would block the UI thread, a device never ends.
    if (!info.isFile() || info.size() > kModelFileByteLimit) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Read at most one byte past the limit, in case the file grew since it was measured.
    const QByteArray bytes = file.read(kModelFileByteLimit + 1);
    if (bytes.size() > kModelFileByteLimit || file.error() != QFileDevice::NoError) {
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

QByteArray encodeModelFile(const nlohmann::ordered_json& json) {
    // Texts come from QString, so they are valid UTF-8; replacing keeps dump() from throwing anyway.
    return QByteArray::fromStdString(
        json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace qv
