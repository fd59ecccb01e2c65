#include "translator.h"

#include <QStringList>

namespace qv::detail {
namespace {

const QString kLineBreak = QStringLiteral("\n");
const QString kMiddleDot = QStringLiteral(" · ");

}  // namespace

Translator::Translator(const TranslationTables& tables) : templates_(tables.templates) {
    exact_.reserve(static_cast<qsizetype>(tables.exact.size()));
    for (const auto& [turkish, english] : tables.exact) {
        exact_.insert(turkish, english);
    }
}

const Translator& Translator::builtIn() {
    static const Translator translator(builtInTranslationTables());
    return translator;
}

const std::vector<Translator::CompiledTemplate>& Translator::compiledTemplates() const {
    std::call_once(compileOnce_, [this] {
        compiled_.reserve(templates_.size());
        for (const auto& [turkish, english] : templates_) {
            QStringList pieces = turkish.split(QStringLiteral("{}"));
            for (QString& piece : pieces) {
                piece = QRegularExpression::escape(piece);
            }
            // anchoredPattern uses \A and \z: a plain "$" would also match before a trailing line
            // break, so "Görünüm 3\n" would wrongly match "Görünüm {}" as a whole.
            QRegularExpression pattern(
                QRegularExpression::anchoredPattern(pieces.join(QStringLiteral("(.+?)"))),
                QRegularExpression::DotMatchesEverythingOption);
            pattern.optimize();
            compiled_.push_back({std::move(pattern), english});
        }
    });
    return compiled_;
}

QString Translator::fillTemplate(const QString& english, const QRegularExpressionMatch& match,
                                 int depth) const {
    static const QRegularExpression placeholder(QStringLiteral("\\{(\\d*)\\}"));
    const int groupCount = match.lastCapturedIndex();
    QString result;
    qsizetype copied = 0;
    int nextPlain = 1;
    auto it = placeholder.globalMatch(english);
    while (it.hasNext()) {
        const QRegularExpressionMatch slot = it.next();
        result += english.mid(copied, slot.capturedStart() - copied);
        copied = slot.capturedEnd();
        const QString digits = slot.captured(1);
        int group = -1;
        if (digits.isEmpty()) {
            group = nextPlain++;
        } else {
            bool ok = false;
            group = digits.toInt(&ok);
            if (!ok) {
                group = -1;
            }
        }
        // Groups count from 1; a number beyond the pattern's groups gives the empty text.
        if (group >= 1 && group <= groupCount) {
            result += translate(match.captured(group), depth + 1);
        }
    }
    result += english.mid(copied);
    return result;
}

QString Translator::translate(const QString& text, int depth) const {
    if (const auto found = exact_.constFind(text); found != exact_.constEnd()) {
        return found.value();
    }
    if (depth > kMaxDepth) {
        return text;
    }
    for (const CompiledTemplate& compiled : compiledTemplates()) {
        const QRegularExpressionMatch match = compiled.pattern.match(text);
        if (match.hasMatch()) {
            return fillTemplate(compiled.english, match, depth);
        }
    }
    for (const QString& separator : {kLineBreak, kMiddleDot}) {
        if (text.contains(separator)) {
            QStringList pieces = text.split(separator);
            for (QString& piece : pieces) {
                piece = translate(piece, depth + 1);
            }
            return pieces.join(separator);
        }
    }
    return text;
}

}  // namespace qv::detail
