/*
 * Checks the built-in Turkish-to-English translation tables and the JSON parser that builds such
 * tables. The checks cover row counts and unique keys, placeholder agreement between each Turkish
 * key and its English text, fixed rows at known positions, rejection of malformed inputs, the
 * order of added areas, plural count rows, and the absence of Turkish letters or number forms in
 * English text. The numberedPlaceholders helper is shared by the template and count checks.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>

#include "translation_tables.h"

namespace {

using qv::detail::builtInTranslationTables;

// Placeholders of an English template: the count of "{}" or, when numbered, the sorted numbers.
QList<int> numberedPlaceholders(const QString& text, int* plainCount) {
    // Matches "{}" or "{digits}"; capture 1 is empty for a plain placeholder. It is static so the
    // pattern is compiled only once.
    static const QRegularExpression placeholder(QStringLiteral("\\{(\\d*)\\}"));
    QList<int> numbers;
    *plainCount = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QString digits = it.next().captured(1);
        if (digits.isEmpty()) {
            ++*plainCount;
        } else {
            numbers.append(digits.toInt());
        }
    }
    // Sorting lets callers compare against 1..n whatever the order in the text; for example, "{2}
    // of {1}" gives [1, 2].
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The fixed tables hold 479 phrases and 103 templates; rows added for later screens follow them.
constexpr size_t kFixedExactRows = 479;
// Both constants serve as lower bounds on table size and, minus one, as the index of the last
// fixed row.
constexpr size_t kFixedTemplateRows = 103;

TEST(TranslationTables, RowCounts) {
    const auto& tables = builtInTranslationTables();
    // The checks use greater-or-equal because added rows may follow the fixed ones.
    EXPECT_GE(tables.exact.size(), kFixedExactRows);
    EXPECT_GE(tables.templates.size(), kFixedTemplateRows);
}

TEST(TranslationTables, KeysAreUniqueAndEveryRowHasEnglish) {
    const auto& tables = builtInTranslationTables();
    // Each table gets its own key set, so the same Turkish key may appear in both exact and
    // templates.
    for (const auto* table : {&tables.exact, &tables.templates}) {
        QSet<QString> keys;
        for (const auto& [turkish, english] : *table) {
            SCOPED_TRACE(turkish.toStdString());
            EXPECT_FALSE(turkish.isEmpty());
            EXPECT_FALSE(english.isEmpty());
            // The duplicate check runs before the insert; otherwise every key would find itself.
            EXPECT_FALSE(keys.contains(turkish));
            keys.insert(turkish);
        }
    }
}

TEST(TranslationTables, ExactRowsHaveNoPlaceholders) {
    for (const auto& [turkish, english] : builtInTranslationTables().exact) {
        SCOPED_TRACE(turkish.toStdString());
        // Only plain "{}" is checked here; a numbered "{1}" in an exact row would not be caught.
        EXPECT_FALSE(turkish.contains(QStringLiteral("{}")));
        EXPECT_FALSE(english.contains(QStringLiteral("{}")));
    }
}

TEST(TranslationTables, TemplatePlaceholdersAgree) {
    for (const auto& [turkish, english] : builtInTranslationTables().templates) {
        SCOPED_TRACE(turkish.toStdString());
        // Each "{}" in the Turkish key is one value group the English must consume.
        const int groups = static_cast<int>(turkish.count(QStringLiteral("{}")));
        int plain = 0;
        const QList<int> numbered = numberedPlaceholders(english, &plain);
        // Plain English placeholders must match the groups one to one; numbered ones take the
        // other branch.
        if (numbered.isEmpty()) {
            EXPECT_EQ(plain, groups);
        } else {
            // Numbered templates use every group exactly once and no plain placeholder.
            EXPECT_EQ(plain, 0);
            QList<int> expected;
            for (int i = 1; i <= groups; ++i) {
                expected.append(i);
            }
            // For row 60, two Turkish groups give expected [1, 2], and "{2} of {1}" yields [1, 2].
            // A repeated "{1}" would give [1, 1, 2] and fail.
            EXPECT_EQ(numbered, expected);
        }
    }
}

struct GivenRow {
    const char* turkish;
    const char* english;
};

TEST(TranslationTables, FixedExactRows) {
    const GivenRow rows[] = {
        {"Kapat", "Close"},
        {"Vazgeç", "Cancel"},
        {"Yazma", "Never"},
        {"Tür", "Type"},
        {"dosyadaki katmanlar", "layers in the file"},
        {"Dosyadaki katmanlar", "Layers in the file"},
        {"BAŞ", "BOW"},
        {"KIÇ", "STERN"},
        {"SANCAK", "STBD"},
        {"İSKELE", "PORT"},
        {"(adsız)", "(unnamed)"},
        {"Bakış · paralel", "View · parallel"},
        {"Delip geçiyor · uç birleşimi olabilir", "Penetrates · may be an end joint"},
        {"3 nokta", "3 points"},
    };
    const auto& exact = builtInTranslationTables().exact;
    for (const GivenRow& row : rows) {
        SCOPED_TRACE(row.turkish);
        // Takes the first row with this key; the uniqueness test makes it the only one.
        const auto found = std::find_if(exact.begin(), exact.end(), [&](const auto& pair) {
            return pair.first == QString::fromUtf8(row.turkish);
        });
        // ASSERT ends this row's checks so that end() is never dereferenced below.
        ASSERT_NE(found, exact.end());
        EXPECT_EQ(found->second, QString::fromUtf8(row.english));
    }
    EXPECT_EQ(exact.front().first, QStringLiteral("Kapat"));
    // Index kFixedExactRows - 1 is the last fixed row, 0-based; only its prefix is compared.
    EXPECT_TRUE(exact[kFixedExactRows - 1].first.startsWith(QStringLiteral("Gemi modelleri için görüntüleyici")));
}

TEST(TranslationTables, FixedTemplateRowsInPlace) {
    struct Row {
        size_t number;  // 1-based position in the table
        const char* turkish;
        const char* english;
    };
    const Row rows[] = {
        {3, "Görünüm {}", "View {}"},
        {9, "{} dk önce", "{} min ago"},
        {14, "Model eklenemedi: {}", "The model could not be added: {}"},
        {18, "Model açılamadı:\n{}", "The model could not be opened:\n{}"},
        {33, "Tek parça görünüyor", "One part shown"},
        {49, "Kesit çizimi · {} · eğik", "Section drawing · {} · oblique"},
        {50, "Kesit çizimi · {}", "Section drawing · {}"},
        {60, "Çizim çok büyük: {} parçanın ilk {} tanesi gösteriliyor.",
         "The drawing is too large: the first {2} of {1} segments are shown."},
        {65, "{}: {} noktadan {} tanesi alındı", "{1}: {3} of {2} points taken"},
        {87, "CL + {} SANCAK", "CL + {} STBD"},
    };
    const auto& templates = builtInTranslationTables().templates;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.turkish);
        // Guards the 1-based index before it is turned into row.number - 1.
        ASSERT_LE(row.number, templates.size());
        EXPECT_EQ(templates[row.number - 1].first, QString::fromUtf8(row.turkish));
        EXPECT_EQ(templates[row.number - 1].second, QString::fromUtf8(row.english));
    }
    EXPECT_EQ(templates.front().first, QStringLiteral("Görüntü kaydedildi: {}"));
    EXPECT_TRUE(
        templates[kFixedTemplateRows - 1].first.startsWith(QStringLiteral("{} nesne/katmanın kaynak dosyada kimliği yok")));
}

TEST(TranslationTables, ParserRejectsOtherShapes) {
    // Each input must throw: a non-object root, missing templates, a one-string row, a non-string
    // cell, an object as exact, invalid JSON, added as an array, an area as an array, a short area
    // row, a two-item count row, the unknown form "few", a count key without "{n}", a key with two
    // "{n}", and area counts as an object.
    const char* bad[] = {
        R"([])",
        R"({"exact": []})",
        R"({"exact": [["a"]], "templates": []})",
        R"({"exact": [["a", 1]], "templates": []})",
        R"({"exact": {}, "templates": []})",
        R"(not json)",
        R"({"exact": [], "templates": [], "added": []})",
        R"({"exact": [], "templates": [], "added": {"a": []}})",
        R"({"exact": [], "templates": [], "added": {"a": {"exact": [["x"]]}}})",
        R"({"exact": [], "templates": [], "counts": [["{n} a", "one"]]})",
        R"({"exact": [], "templates": [], "counts": [["{n} a", "few", "{} A"]]})",
        R"({"exact": [], "templates": [], "counts": [["{} a", "one", "{} A"]]})",
        R"({"exact": [], "templates": [], "counts": [["{n} a {n}", "one", "{} A {}"]]})",
        R"({"exact": [], "templates": [], "added": {"a": {"counts": {}}}})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // Any exception type passes.
        EXPECT_ANY_THROW(qv::detail::parseTranslationTables(QByteArray(text)));
    }
    const auto ok =
        qv::detail::parseTranslationTables(R"({"exact": [["a", "b"]], "templates": [["{} x", "{} y"]]})");
    ASSERT_EQ(ok.exact.size(), 1u);
    EXPECT_EQ(ok.templates[0].second, QStringLiteral("{} y"));
}

TEST(TranslationTables, AddedAreasFollowTheFixedRowsInFileOrder) {
    // Areas follow the order written in the text ("zeta" before "alpha"), not name order. The
    // "empty" area adds no rows.
    const auto tables = qv::detail::parseTranslationTables(R"({
        "exact": [["a", "A"]], "templates": [["{} t", "{} T"]],
        "added": {"zeta": {"exact": [["z", "Z"]]},
                  "alpha": {"exact": [["b", "B"]], "templates": [["{} u", "{} U"]]},
                  "empty": {}}})");
    // The exact rows become a, z, b, so index 1 is "z" and index 2 maps to "B".
    ASSERT_EQ(tables.exact.size(), 3u);
    EXPECT_EQ(tables.exact[1].first, QStringLiteral("z"));
    EXPECT_EQ(tables.exact[2].second, QStringLiteral("B"));
    ASSERT_EQ(tables.templates.size(), 2u);
    EXPECT_EQ(tables.templates[1].second, QStringLiteral("{} U"));
}

TEST(TranslationTables, CountRowsFromRootAndAreas) {
    const auto tables = qv::detail::parseTranslationTables(R"({
        "exact": [], "templates": [],
        "counts": [["{n} a", "one", "{} A"], ["{n} a", "other", "{} As"]],
        "added": {"b": {"counts": [["{}: {n} b", "other", "{}: {} Bs"]]}}})");
    // Root count rows come first, then the area's rows, for 3 in all.
    ASSERT_EQ(tables.counts.size(), 3u);
    EXPECT_EQ(tables.counts[1].form, QStringLiteral("other"));
    EXPECT_EQ(tables.counts[2].turkish, QStringLiteral("{}: {n} b"));
    EXPECT_EQ(tables.counts[2].english, QStringLiteral("{}: {} Bs"));
}

// Each counted text has exactly one row per form, and its English forms take every group of the
// Turkish (the count and the other placeholders).
TEST(TranslationTables, CountRowsHaveBothFormsAndAgreeWithTheirKey) {
    QHash<QString, QStringList> forms;
    for (const auto& row : builtInTranslationTables().counts) {
        SCOPED_TRACE(row.turkish.toStdString() + " / " + row.form.toStdString());
        forms[row.turkish].append(row.form);
        // Plus one for the "{n}" count itself. For "{}: {n} b", 1 + 1 = 2, and "{}: {} Bs" has 2
        // plain placeholders.
        const int groups = static_cast<int>(row.turkish.count(QStringLiteral("{}")) + 1);
        int plain = 0;
        const QList<int> numbered = numberedPlaceholders(row.english, &plain);
        if (numbered.isEmpty()) {
            EXPECT_EQ(plain, groups);
        } else {
            EXPECT_EQ(plain, 0);
            // Unlike the template check, only the number of numbered placeholders is compared, not
            // that they run 1..n.
            EXPECT_EQ(numbered.size(), groups);
        }
    }
    EXPECT_FALSE(forms.isEmpty());
    for (auto it = forms.cbegin(); it != forms.cend(); ++it) {
        QStringList sorted = it.value();
        sorted.sort();
        // Sorting makes row order irrelevant; a missing form or a repeated form fails.
        EXPECT_EQ(sorted, (QStringList{QStringLiteral("one"), QStringLiteral("other")})) << it.key().toStdString();
    }
}

// Every English text of the tables: phrases, templates, counted forms and control rows.
std::vector<std::pair<QString, QString>> allEnglishRows() {
    const auto& tables = builtInTranslationTables();
    // The vector starts as a copy of the exact rows; templates, count rows and context rows are
    // then appended.
    std::vector<std::pair<QString, QString>> rows = tables.exact;
    rows.insert(rows.end(), tables.templates.begin(), tables.templates.end());
    for (const auto& row : tables.counts) rows.emplace_back(row.turkish, row.english);
    for (const auto& row : tables.contexts) rows.emplace_back(row.turkish, row.english);
    return rows;
}

// The English screen holds no Turkish: no Turkish letter and no Turkish number form ("%12",
// "2,5") in any English row, apart from the few proper names below.
TEST(TranslationTables, EnglishRowsHoldNoTurkishLettersOrNumberForms) {
    // Matches Turkish letters, a percent sign before a digit or brace (Turkish writes "%12"), and
    // a decimal comma between digits.
    static const QRegularExpression turkish(QStringLiteral("[çğıİöşüÇĞÖŞÜ]|%\\d|%\\{|\\d,\\d"));
    // Names that keep their Turkish spelling in English (none so far; add a name, never a word).
    const QStringList properNames = {};
    int checked = 0;
    for (const auto& [turkishText, english] : allEnglishRows()) {
        QString stripped = english;
        // Proper names are removed before matching so their Turkish letters are not flagged.
        for (const QString& name : properNames) stripped.remove(name);
        const QRegularExpressionMatch match = turkish.match(stripped);
        EXPECT_FALSE(match.hasMatch()) << turkishText.toStdString() << " -> " << english.toStdString() << " ("
                                       << match.captured(0).toStdString() << ")";
        ++checked;
    }
    // Guards against empty or unloaded tables. The 582 fixed rows alone do not reach 700, so
    // count, context or added rows must supply the rest.
    EXPECT_GT(checked, 700);
}

}  // namespace
