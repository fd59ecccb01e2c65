#include "translation_tables.h"

#include <QFile>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace qv::detail {
namespace {

std::vector<std::pair<QString, QString>> readPairs(const nlohmann::json& list) {
    if (!list.is_array()) {
        throw std::runtime_error("translation table is not a list");
    }
    std::vector<std::pair<QString, QString>> pairs;
    pairs.reserve(list.size());
    for (const auto& row : list) {
        if (!row.is_array() || row.size() != 2 || !row[0].is_string() || !row[1].is_string()) {
            throw std::runtime_error("translation row is not a pair of texts");
        }
        pairs.emplace_back(QString::fromStdString(row[0].get<std::string>()),
                           QString::fromStdString(row[1].get<std::string>()));
    }
    return pairs;
}

}  // namespace

TranslationTables parseTranslationTables(const QByteArray& json) {
    const auto root = nlohmann::json::parse(json.begin(), json.end());
    if (!root.is_object() || !root.contains("exact") || !root.contains("templates")) {
        throw std::runtime_error("translation tables have no exact and templates lists");
    }
    return {readPairs(root["exact"]), readPairs(root["templates"])};
}

const TranslationTables& builtInTranslationTables() {
    static const TranslationTables tables = [] {
        QFile file(QStringLiteral(":/qv/l10n/translations.json"));
        if (!file.open(QIODevice::ReadOnly)) {
            // The resource is linked into the library; its absence is a build fault.
            throw std::logic_error("translation tables resource missing");
        }
        return parseTranslationTables(file.readAll());
    }();
    return tables;
}

}  // namespace qv::detail
