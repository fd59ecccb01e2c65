/*
 * Implements Translator. The constructor turns the exact and context rows into hashes. Templates
 * and count rows are compiled into anchored regular expressions lazily, each set once under
 * std::call_once on its first use. translate tries exact phrases, then counted texts, templates,
 * split pieces and finally number forms. It recurses through fillTemplate's groups and through
 * split pieces, with depth bounded by kMaxDepth.
 */
#include "translator.h"

#include <QSet>
#include <QStringList>

namespace qv::detail {
namespace {

const QString kLineBreak = QStringLiteral("\n");
const QString kMiddleDot = QStringLiteral(" · ");

}  // namespace

// QHash::insert replaces an existing key, so a later row for the same Turkish phrase (an added
// area) wins over an earlier one; the same holds for context rows.
Translator::Translator(const TranslationTables& tables)
    : templates_(tables.templates), countRows_(tables.counts) {
    exact_.reserve(static_cast<qsizetype>(tables.exact.size()));
    for (const auto& [turkish, english] : tables.exact) {
        exact_.insert(turkish, english);
    }
    for (const ContextRow& row : tables.contexts) {
        inContext_.insert({row.context, row.turkish}, row.english);
    }
}

std::optional<QString> Translator::inContext(const QString& context, const QString& text) const {
    if (const auto found = inContext_.constFind({context, text}); found != inContext_.constEnd()) {
        return found.value();
    }
    return std::nullopt;
}

const Translator& Translator::builtIn() {
    static const Translator translator(builtInTranslationTables());
    return translator;
}

const std::vector<Translator::CompiledTemplate>& Translator::compiledTemplates() const {
    std::call_once(compileOnce_, [this] {
        // A template that a counted text replaces is left out: its free "{}" would also take a whole
        // composite ("1 delip geçme · 1 nesne sınandı" as "{} nesne sınandı"), where the pieces
        // split at " · " find their counted forms.
        QSet<QString> counted;
        // "{n} parça gizli" becomes "{} parça gizli", so a plain template with exactly that text
        // is skipped.
        for (const CountRow& row : countRows_) {
            counted.insert(QString(row.turkish).replace(QStringLiteral("{n}"), QStringLiteral("{}")));
        }
        compiled_.reserve(templates_.size());
        for (const auto& [turkish, english] : templates_) {
            if (counted.contains(turkish)) continue;
            // "Görünüm {}" splits into "Görünüm " and "", and becomes the pattern "Görünüm (.+?)".
            // The escaping keeps dots or brackets in the Turkish text literal. Each group needs at
            // least one character, and a lazy group takes as little as it can.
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

std::optional<QString> Translator::englishNumbers(const QString& text) {
    // Turkish puts the percent sign first: "%12,5" becomes "12.5%", and "%12" becomes "12%".
    static const QRegularExpression percent(QStringLiteral("^%(\\d+(?:,\\d+)?)$"));
    static const QRegularExpression numbers(QStringLiteral(
        "^[-−+]?\\d+(?:,\\d+)?(?: ?(?:°|mm|m))?(?: ?/ ?[-−+]?\\d+(?:,\\d+)?(?: ?(?:°|mm|m))?)*$"));
    // Only a comma between two digits is a decimal comma; the comma becomes a dot and the digits
    // stay.
    static const QRegularExpression decimalComma(QStringLiteral("(\\d),(\\d)"));
    if (const QRegularExpressionMatch match = percent.match(text); match.hasMatch()) {
        return QString(match.captured(1)).replace(decimalComma, QStringLiteral("\\1.\\2")) + QLatin1Char('%');
    }
    // A number text without a comma has nothing to change, so it falls through to nothing, and
    // translate returns it as it is.
    if (text.contains(QLatin1Char(',')) && numbers.match(text).hasMatch()) {
        return QString(text).replace(decimalComma, QStringLiteral("\\1.\\2"));
    }
    return std::nullopt;
}

QString Translator::countForm(qint64 count) {
    return count == 1 ? QStringLiteral("one") : QStringLiteral("other");
}

const std::vector<Translator::CompiledCount>& Translator::compiledCounts() const {
    std::call_once(compileCountsOnce_, [this] {
        // Matches both "{}" (2 characters) and "{n}" (3 characters). The length tells them apart
        // below.
        static const QRegularExpression placeholder(QStringLiteral("\\{n?\\}"));
        // One entry per Turkish key, at the place of its first row; its forms are gathered from all
        // rows of that key.
        QHash<QString, size_t> byKey;
        for (const CountRow& row : countRows_) {
            auto found = byKey.constFind(row.turkish);
            if (found == byKey.constEnd()) {
                QString pattern;
                qsizetype copied = 0;
                int group = 0;
                int countGroup = 0;
                for (auto it = placeholder.globalMatch(row.turkish); it.hasNext();) {
                    const QRegularExpressionMatch slot = it.next();
                    pattern += QRegularExpression::escape(row.turkish.mid(copied, slot.capturedStart() - copied));
                    copied = slot.capturedEnd();
                    ++group;
                    // Example: "{} · {n} nesne" gives the pattern "(.+?) · (\d+) nesne" with
                    // countGroup 2.
                    if (slot.capturedLength() == 3) {
                        countGroup = group;
                        pattern += QStringLiteral("(\\d+)");
                    } else {
                        pattern += QStringLiteral("(.+?)");
                    }
                }
                pattern += QRegularExpression::escape(row.turkish.mid(copied));
                QRegularExpression compiled(QRegularExpression::anchoredPattern(pattern),
                                            QRegularExpression::DotMatchesEverythingOption);
                compiled.optimize();
                // The returned iterator replaces the failed find, so the line below reaches the
                // new entry.
                found = byKey.insert(row.turkish, compiledCounts_.size());
                compiledCounts_.push_back({std::move(compiled), countGroup, {}, {}});
            }
            CompiledCount& entry = compiledCounts_[found.value()];
            (row.form == QLatin1String("one") ? entry.one : entry.other) = row.english;
        }
        // A key given in one form only uses it for every count.
        for (CompiledCount& entry : compiledCounts_) {
            if (entry.one.isEmpty()) entry.one = entry.other;
            if (entry.other.isEmpty()) entry.other = entry.one;
        }
    });
    return compiledCounts_;
}

// In the English text, "{}" takes the groups in order, while "{2}" names a group directly. The two
// counters are separate, so "{2}, {}" gives group 2, then group 1. Each group is translated again
// at depth + 1. The count group goes through as well; "3" has no comma, so it comes back as it is.
QString Translator::fillTemplate(const QString& english, const QRegularExpressionMatch& match,
                                 int depth) const {
    static const QRegularExpression placeholder(QStringLiteral("\\{(\\d*)\\}"));
    // Every group in these patterns must match, so the last captured index is the number of
    // groups.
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
            // A number toInt cannot read, such as one beyond int, becomes -1 and gives the empty
            // text.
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
    // Exact phrases come before the depth check, so they are found at any depth.
    if (const auto found = exact_.constFind(text); found != exact_.constEnd()) {
        return found.value();
    }
    // Depths 0 to 3 get the full look-up; deeper pieces get only the exact check above.
    if (depth > kMaxDepth) {
        return text;
    }
    for (const CompiledCount& counted : compiledCounts()) {
        const QRegularExpressionMatch match = counted.pattern.match(text);
        if (match.hasMatch()) {
            bool ok = false;
            const qint64 count = match.captured(counted.countGroup).toLongLong(&ok);
            // A number too long for 64 bits is no 1, so it takes the "other" form.
            const bool one = ok && countForm(count) == QLatin1String("one");
            return fillTemplate(one ? counted.one : counted.other, match, depth);
        }
    }
    for (const CompiledTemplate& compiled : compiledTemplates()) {
        const QRegularExpressionMatch match = compiled.pattern.match(text);
        if (match.hasMatch()) {
            return fillTemplate(compiled.english, match, depth);
        }
    }
    // "\n" is tried first: a text holding both separators is split into lines, and each line may
    // then be split at " · " in the recursive call. Splitting comes after the templates, so a
    // template whose "{}" spans a separator takes the whole text first.
    for (const QString& separator : {kLineBreak, kMiddleDot}) {
        if (text.contains(separator)) {
            QStringList pieces = text.split(separator);
            for (QString& piece : pieces) {
                piece = translate(piece, depth + 1);
            }
            return pieces.join(separator);
        }
    }
    // Numbers come last, so an exact phrase or template that looks like a number still wins.
    if (auto english = englishNumbers(text)) {
        return *english;
    }
    return text;
}

}  // namespace qv::detail
