#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace qv::detail {

// One form of a counted text: the Turkish template holds "{}" placeholders and exactly one "{n}",
// the count; `form` is "one" (English for a count of 1) or "other" (every other count); the
// English template takes the groups like an ordinary template (the count is one of them).
struct CountRow {
    QString turkish;
    QString form;
    QString english;
};

// The English of a Turkish phrase where one control shows it: one Turkish phrase may name two
// different things ("Tümünü göster" is the fit button's tool tip and the menu entry that un-hides
// every part), and only the control can tell them apart.
struct ContextRow {
    QString context;  // the control's key, e.g. "frame-all"
    QString turkish;
    QString english;
};

// The phrase, template, count and context tables, Turkish key first, in the order of the data file.
struct TranslationTables {
    std::vector<std::pair<QString, QString>> exact;
    std::vector<std::pair<QString, QString>> templates;
    std::vector<CountRow> counts;
    std::vector<ContextRow> contexts;
};

// Parses the tables' JSON text: {"exact": [[tr, en], ...], "templates": [[tr, en], ...]}, optionally
// followed by "added": {"<area>": {"exact": [...], "templates": [...], "counts": [...]}, ...}, whose
// rows are appended after the fixed rows, area by area in file order. A count row is
// [tr, form, en] with form "one" or "other", its Turkish holding one "{n}"; areas may also hold
// "contexts": [[context, tr, en], ...].
// Throws std::runtime_error on any other shape.
TranslationTables parseTranslationTables(const QByteArray& json);

// The tables compiled into the library, read once per process. Thread-safe.
const TranslationTables& builtInTranslationTables();

}  // namespace qv::detail
