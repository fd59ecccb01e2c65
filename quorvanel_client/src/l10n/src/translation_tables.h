#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace qv::detail {

// The phrase and template tables, Turkish key first, in the order of the data file.
struct TranslationTables {
    std::vector<std::pair<QString, QString>> exact;
    std::vector<std::pair<QString, QString>> templates;
};

// Parses the tables' JSON text: {"exact": [[tr, en], ...], "templates": [[tr, en], ...]}, optionally
// followed by "added": {"<area>": {"exact": [...], "templates": [...]}, ...}, whose rows are appended
// after the fixed rows, area by area in file order.
// Throws std::runtime_error on any other shape.
TranslationTables parseTranslationTables(const QByteArray& json);

// The tables compiled into the library, read once per process. Thread-safe.
const TranslationTables& builtInTranslationTables();

}  // namespace qv::detail
