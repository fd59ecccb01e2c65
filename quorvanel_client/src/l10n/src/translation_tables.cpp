/*
 * Parses the JSON translation data into TranslationTables, and serves the built-in copy read from
 * a Qt resource. Three row readers check each row's shape and throw std::runtime_error at the
 * first bad row, so a malformed file yields no tables at all. parseTranslationTables reads the
 * required exact and templates lists and an optional counts list, then appends the rows of every
 * area under "added" in file order. builtInTranslationTables parses once, into a function-local
 * static.
 */
#include "translation_tables.h"

#include <QFile>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace qv::detail {
namespace {

// Each row must be an array of exactly two strings, [turkish, english]. Any other row aborts the
// whole parse.
std::vector<std::pair<QString, QString>> readPairs(const nlohmann::ordered_json& list) {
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

std::vector<CountRow> readCountRows(const nlohmann::ordered_json& list) {
    if (!list.is_array()) {
        throw std::runtime_error("count table is not a list");
    }
    std::vector<CountRow> rows;
    rows.reserve(list.size());
    for (const auto& row : list) {
        if (!row.is_array() || row.size() != 3 || !row[0].is_string() || !row[1].is_string() ||
            !row[2].is_string()) {
            throw std::runtime_error("count row is not three texts");
        }
        CountRow parsed{QString::fromStdString(row[0].get<std::string>()),
                        QString::fromStdString(row[1].get<std::string>()),
                        QString::fromStdString(row[2].get<std::string>())};
        // The form must be exactly "one" or "other", in lower case. Translator files every row
        // under one of these two forms.
        if (parsed.form != QLatin1String("one") && parsed.form != QLatin1String("other")) {
            throw std::runtime_error("count row form is neither one nor other");
        }
        // Translator reads the count from the one group that "{n}" becomes. With no "{n}" there
        // would be no count group; with two, it could not tell which group holds the count.
        if (parsed.turkish.count(QStringLiteral("{n}")) != 1) {
            throw std::runtime_error("count row does not hold exactly one {n}");
        }
        rows.push_back(std::move(parsed));
    }
    return rows;
}

std::vector<ContextRow> readContextRows(const nlohmann::ordered_json& list) {
    if (!list.is_array()) {
        throw std::runtime_error("context table is not a list");
    }
    std::vector<ContextRow> rows;
    for (const auto& row : list) {
        if (!row.is_array() || row.size() != 3 || !row[0].is_string() || !row[1].is_string() ||
            !row[2].is_string()) {
            throw std::runtime_error("context row is not three texts");
        }
        rows.push_back({QString::fromStdString(row[0].get<std::string>()),
                        QString::fromStdString(row[1].get<std::string>()),
                        QString::fromStdString(row[2].get<std::string>())});
    }
    return rows;
}

}  // namespace

TranslationTables parseTranslationTables(const QByteArray& json) {
    // Ordered, so that the added areas keep the file's order (templates are tried in order).
    const auto root = nlohmann::ordered_json::parse(json.begin(), json.end());
    // Only exact and templates are required. Counts and added may be missing, which leaves those
    // parts empty.
    if (!root.is_object() || !root.contains("exact") || !root.contains("templates")) {
        throw std::runtime_error("translation tables have no exact and templates lists");
    }
    // Counts and contexts start empty and are filled only from the optional lists.
    TranslationTables tables{readPairs(root["exact"]), readPairs(root["templates"]), {}, {}};
    if (const auto counts = root.find("counts"); counts != root.end()) {
        tables.counts = readCountRows(*counts);
    }
    // Rows added after the fixed tables, grouped by the area of the app that shows them.
    if (const auto added = root.find("added"); added != root.end()) {
        if (!added->is_object()) {
            throw std::runtime_error("added translation rows are not grouped by area");
        }
        // Areas come out in file order, and their rows go after the fixed rows. So the fixed
        // templates are always tried before any added ones.
        for (const auto& [area, rows] : added->items()) {
            if (!rows.is_object()) {
                throw std::runtime_error("translation area " + area + " is not an object");
            }
            // The same two readers serve each area's exact and templates lists; a list the area
            // lacks is skipped.
            for (const auto& [key, target] : {std::pair{"exact", &tables.exact}, {"templates", &tables.templates}}) {
                if (const auto list = rows.find(key); list != rows.end()) {
                    auto pairs = readPairs(*list);
                    target->insert(target->end(), pairs.begin(), pairs.end());
                }
            }
            if (const auto list = rows.find("counts"); list != rows.end()) {
                auto counts = readCountRows(*list);
                tables.counts.insert(tables.counts.end(), counts.begin(), counts.end());
            }
            if (const auto list = rows.find("contexts"); list != rows.end()) {
                auto contexts = readContextRows(*list);
                tables.contexts.insert(tables.contexts.end(), contexts.begin(), contexts.end());
            }
        }
    }
    return tables;
}

const TranslationTables& builtInTranslationTables() {
    // C++ makes this one-time initialisation thread-safe. If it throws, no value is stored, and
    // the next call tries again.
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
