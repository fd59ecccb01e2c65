#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <mutex>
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
    // the text itself; else the first template (table order) that matches the whole text, its groups
    // translated at depth + 1; else the pieces between "\n", or failing that " · ", translated at
    // depth + 1 and joined again; else the text itself.
    QString translate(const QString& text, int depth = 0) const;

    // The translator over the built-in tables, one per process.
    static const Translator& builtIn();

private:
    struct CompiledTemplate {
        QRegularExpression pattern;
        QString english;
    };

    const std::vector<CompiledTemplate>& compiledTemplates() const;
    QString fillTemplate(const QString& english, const QRegularExpressionMatch& match, int depth) const;

    QHash<QString, QString> exact_;
    std::vector<std::pair<QString, QString>> templates_;
    mutable std::once_flag compileOnce_;
    mutable std::vector<CompiledTemplate> compiled_;
};

}  // namespace qv::detail
