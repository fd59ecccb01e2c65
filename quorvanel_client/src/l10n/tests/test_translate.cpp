#include <gtest/gtest.h>

#include "translator.h"

namespace {

using qv::detail::TranslationTables;
using qv::detail::Translator;

struct Case {
    const char* name;
    const char* turkish;
    const char* english;
};

void runCases(const Translator& translator, std::initializer_list<Case> cases) {
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(translator.translate(QString::fromUtf8(row.turkish)).toStdString(),
                  std::string(row.english));
    }
}

TEST(Translate, BuiltInTables) {
    runCases(
        Translator::builtIn(),
        {
            {"exact phrase", "Kapat", "Close"},
            {"lower- and upper-case rows are separate", "dosyadaki katmanlar", "layers in the file"},
            {"template with a number", "Görünüm 3", "View 3"},
            {"template without placeholder", "Tek parça görünüyor", "One part shown"},
            {"template group is itself a template", "Model eklenemedi: Kesit çizimi · Posta 12 · eğik",
             "The model could not be added: Section drawing · Posta 12 · oblique"},
            {"more specific template first", "Kesit çizimi · Posta 12 · eğik",
             "Section drawing · Posta 12 · oblique"},
            {"general template", "Kesit çizimi · Posta 12", "Section drawing · Posta 12"},
            {"numbered placeholders reorder", "Çizim çok büyük: 500 parçanın ilk 200 tanesi gösteriliyor.",
             "The drawing is too large: the first 200 of 500 segments are shown."},
            {"numbered placeholders with a translated group", "Mesafe: 2 noktadan 1 tanesi alındı",
             "Distance: 1 of 2 points taken"},
            {"template spanning a line break", "Model açılamadı:\nModel dosyası bozuk",
             "The model could not be opened:\nThe model file is corrupt"},
            {"two lines, both keys", "Kapat\nVazgeç", "Close\nCancel"},
            {"two lines, one unknown", "Kapat\nbilinmeyen satır", "Close\nbilinmeyen satır"},
            {"trailing line break keeps a template from matching the whole", "Tek parça görünüyor\n",
             "One part shown\n"},
            {"trailing line break inside a group", "Görünüm 3\n", "View 3\n"},
            {"middle-dot pieces", "Kapat · Vazgeç", "Close · Cancel"},
            {"whole row wins over splitting", "Bakış · paralel", "View · parallel"},
            {"line breaks split before middle dots", "Kapat · Vazgeç\nSil", "Close · Cancel\nDelete"},
            {"unknown text unchanged", "Bilinmeyen bir metin", "Bilinmeyen bir metin"},
            {"number unchanged", "12,5", "12,5"},
            {"empty text", "", ""},
            {"warning sentence", "3 nesnenin bazı yüzleri eksik çiziliyor.",
             "3 objects are drawn with some faces missing."},
            {"side labels", "CL + 1200 SANCAK", "CL + 1200 STBD"},
        });
}

TEST(Translate, DepthLimit) {
    const Translator& translator = Translator::builtIn();
    const QString prefix = QStringLiteral("Model eklenemedi: ");
    const QString englishPrefix = QStringLiteral("The model could not be added: ");
    // Four template levels (depths 0 to 3) are translated; the group at depth 4 is only looked up
    // as an exact phrase.
    EXPECT_EQ(translator.translate(prefix.repeated(4) + QStringLiteral("Görünüm 3")),
              englishPrefix.repeated(4) + QStringLiteral("Görünüm 3"));
    EXPECT_EQ(translator.translate(prefix.repeated(3) + QStringLiteral("Görünüm 3")),
              englishPrefix.repeated(3) + QStringLiteral("View 3"));
    EXPECT_EQ(translator.translate(prefix.repeated(4) + QStringLiteral("Kapat")),
              englishPrefix.repeated(4) + QStringLiteral("Close"));
    // Split pieces count as levels too.
    EXPECT_EQ(translator.translate(prefix.repeated(3) + QStringLiteral("Kapat · Görünüm 3")),
              englishPrefix.repeated(3) + QStringLiteral("Close · Görünüm 3"));
}

TEST(Translate, TemplateOrderAndGroups) {
    TranslationTables tables;
    tables.exact = {{"elma", "apple"}};
    tables.templates = {
        {"{} ve {}", "{} and {}"},
        {"{} ve armut", "{} and pear"},  // never reached: the general row stands first
        {"tek {}", "{3}one {1}"},        // a group number beyond the groups gives the empty text
        {"ters {} {}", "{2} {1} {}"},    // numbered and plain placeholders count separately
    };
    const Translator translator(tables);
    runCases(translator, {
                             {"first matching row wins", "elma ve armut", "apple and armut"},
                             {"groups translated", "elma ve elma", "apple and apple"},
                             {"missing group is empty", "tek elma", "one apple"},
                             {"plain after numbered starts at group 1", "ters a b", "b a a"},
                             {"group needs at least one character", "tek ", "tek "},
                             {"regex characters in keys are literal", "elma.* ve (x)", "elma.* and (x)"},
                         });
}

}  // namespace
