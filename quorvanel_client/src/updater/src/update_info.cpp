/*
 * Reads the JSON of a signed version file into an UpdateInfo, or nothing when any rule fails. The
 * four required members must be present with the right JSON types. The version must parse, the
 * file must be a bare .tar.gz name, sha256 must be exactly 64 lowercase hex digits and size must
 * be a positive integer. The version text is stored untrimmed, as given, and notes are kept only
 * when they are a string.
 */
#include "updater/update_info.h"

#include <json_input/nesting_limit.h>

#include <QRegularExpression>
#include <nlohmann/json.hpp>

namespace qv {

std::optional<UpdateInfo> UpdateInfo::parse(const QByteArray& text, const QUrl& versionFile) {
    static const QRegularExpression filePattern(QStringLiteral(R"(^[A-Za-z0-9._-]+\.tar\.gz$)"));
    static const QRegularExpression digestPattern(QStringLiteral("^[0-9a-f]{64}$"));

    const auto json = kv::json::parse_limited_or_discarded(std::string_view(text.constData(), text.size()));
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    const auto version = json.find("version");
    const auto file = json.find("file");
    const auto sha256 = json.find("sha256");
    const auto size = json.find("size");
    if (version == json.end() || !version->is_string() || file == json.end() || !file->is_string() ||
        sha256 == json.end() || !sha256->is_string() || size == json.end() || !size->is_number_integer())
        return std::nullopt;

    UpdateInfo info;
    info.version = QString::fromStdString(version->get<std::string>());
    const QString fileName = QString::fromStdString(file->get<std::string>());
    info.sha256 = sha256->get<std::string>();
    if (!parseVersion(info.version) || !filePattern.match(fileName).hasMatch() ||
        !digestPattern.match(QString::fromStdString(info.sha256)).hasMatch())
        return std::nullopt;
    // nlohmann stores a non-negative integer as unsigned, so that branch bounds it to 1..INT64_MAX
    // before the signed cast; a negative one falls into the signed branch and is refused.
    if (size->is_number_unsigned()) {
        const auto value = size->get<std::uint64_t>();
        if (value == 0 || value > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        info.size = static_cast<std::int64_t>(value);
    } else {
        info.size = size->get<std::int64_t>();
        if (info.size <= 0) return std::nullopt;
    }
    // The pattern leaves no room for a scheme, a folder or a query: the name lands beside the file.
    info.file = versionFile.resolved(QUrl(fileName));
    const auto notes = json.find("notes");
    if (notes != json.end() && notes->is_string())
        info.notes = QString::fromStdString(notes->get<std::string>());
    return info;
}

}  // namespace qv
