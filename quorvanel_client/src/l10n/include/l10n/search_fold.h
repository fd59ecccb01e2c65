#pragma once

#include <QString>

namespace qv {

// Folds Turkish text for searching: dotted capital "İ" becomes "i", dotless capital "I" becomes "ı",
// then the text is lower-cased with QString::toLower (locale-independent, so the result is the same
// on every system). Queries and searched texts are folded alike before a containment test.
QString foldForSearch(const QString& text);

// The plain fold that English expects: both capital I's become "i", then QString::toLower.
QString foldPlainForSearch(const QString& text);

// A searched text or a query, folded both ways. The two folds differ only where the text holds a
// dotless capital "I"; otherwise `plain` stays empty and plainFold() gives `turkish`, so most texts
// are held once.
struct SearchFolded {
    QString turkish;
    QString plain;

    static SearchFolded of(const QString& text);
    const QString& plainFold() const { return plain.isEmpty() ? turkish : plain; }
    bool isEmpty() const { return turkish.isEmpty(); }
    friend bool operator==(const SearchFolded&, const SearchFolded&) = default;
};

// Whether `text` holds `query`. The Turkish fold always counts, so the Turkish screen keeps its rule
// ("I" is "ı": "IZGARA" finds "ızgara"); in English the plain fold counts too, so "GRID" finds "Grid"
// there. An empty query is held by every text.
bool searchContains(const SearchFolded& text, const SearchFolded& query, bool english);

// The same in the current UI language (AppLocale).
bool searchContains(const SearchFolded& text, const SearchFolded& query);

}  // namespace qv
