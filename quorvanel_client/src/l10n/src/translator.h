#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <mutex>
#include <optional>
#include <vector>

#include "translation_tables.h"

namespace qv::detail {

// The English look-up over the phrase and template tables, without memo.
// Immutable after construction apart from the templates, compiled on the first template look-up.
// Thread-safe.
class Translator {
public:
    explicit Translator(const TranslationTables& tables);

    // Texts nested deeper than this (template groups and split pieces, counted from 0) are only
    // looked up as exact phrases.
    static constexpr int kMaxDepth = 3;

    // The English of `text` at nesting `depth`: an exact phrase at any depth; deeper than kMaxDepth
    // the text itself; else the first counted text (table order) that matches the whole text, in the
    // form its count asks for (see countForm); else the first template (table order) that matches
    // the whole text, its groups translated at depth + 1; else the pieces between "\n", or failing
    // that " · ", translated at depth + 1 and joined again; else, for a text that is only numbers
    // (see englishNumbers), its English number forms; else the text itself.
    // Counted texts stand before the templates so that "1 parça gizli" is "1 part hidden" although
    // the plain template "{} parça gizli" reads "{} parts hidden".
    QString translate(const QString& text, int depth = 0) const;

    // The translator over the built-in tables, one per process.
    static const Translator& builtIn();

    // The English of `text` shown by the control `context` when a context row gives it.
    std::optional<QString> inContext(const QString& context, const QString& text) const;

    // A text made only of numbers in Turkish forms, with units and signs ("12,5", "2,2° / 0°",
    // "12,5 mm", "%12"), in English forms ("12.5", "2.2° / 0°", "12.5 mm", "12%"); else nothing.
    // Only whole texts of numbers are turned, so a name holding "12,5" among words stays as it is.
    static std::optional<QString> englishNumbers(const QString& text);

    // The English form of a count: "one" for exactly 1, "other" for every other count (0 included).
    static QString countForm(qint64 count);

private:
    struct CompiledTemplate {
        QRegularExpression pattern;
        QString english;
    };
    // A counted text: its "{n}" matches a whole number only, so "Kesit · 3 parça gizli" is not read
    // as a count; countGroup is that group's number.
    struct CompiledCount {
        QRegularExpression pattern;
        int countGroup = 0;
        QString one;
        QString other;
    };

    const std::vector<CompiledTemplate>& compiledTemplates() const;
    const std::vector<CompiledCount>& compiledCounts() const;
    QString fillTemplate(const QString& english, const QRegularExpressionMatch& match, int depth) const;

    QHash<QString, QString> exact_;
    QHash<std::pair<QString, QString>, QString> inContext_;
    std::vector<std::pair<QString, QString>> templates_;
    mutable std::once_flag compileOnce_;
    mutable std::vector<CompiledTemplate> compiled_;
    std::vector<CountRow> countRows_;
    mutable std::once_flag compileCountsOnce_;
    mutable std::vector<CompiledCount> compiledCounts_;
};

}  // namespace qv::detail
