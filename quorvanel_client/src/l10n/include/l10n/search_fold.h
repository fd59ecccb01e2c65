#pragma once

#include <QString>

namespace qv {

// Folds Turkish text for searching: dotted capital "İ" becomes "i", dotless capital "I" becomes "ı",
// then the text is lower-cased with QString::toLower (locale-independent, so the result is the same
// on every system). Queries and searched texts are folded alike before a containment test.
QString foldForSearch(const QString& text);

}  // namespace qv
