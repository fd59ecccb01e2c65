// Search folding of Turkish text: the two capital I's fold to their own lower-case letters, every
// other letter through the plain lower-casing.
#include <gtest/gtest.h>
#include <l10n/search_fold.h>

namespace qv {
namespace {

TEST(FoldForSearch, TurkishAndAsciiCapitals) {
    const struct {
        const char* text;
        const char* folded;
    } cases[] = {
        {"I", "ı"},
        {"İ", "i"},
        {"ı", "ı"},
        {"i", "i"},
        {"ABCXYZ", "abcxyz"},
        {"IZGARA", "ızgara"},
        {"İKİ", "iki"},
        {"ÇAĞ ŞÖÜ", "çağ şöü"},
        {"Işık İzmir'de FR44", "ışık izmir'de fr44"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(foldForSearch(QString::fromUtf8(c.text)), QString::fromUtf8(c.folded)) << c.text;
}

TEST(FoldForSearch, FoldedQueryFindsTheLowerCaseWord) {
    const QString step = foldForSearch(QStringLiteral("Zemin ızgarası: iki parmakla"));
    EXPECT_TRUE(step.contains(foldForSearch(QStringLiteral("IZGARA"))));
    EXPECT_TRUE(step.contains(foldForSearch(QStringLiteral("İKİ"))));
    // A plain ASCII capital I is the dotless letter in Turkish, so it does not find "iki".
    EXPECT_FALSE(step.contains(foldForSearch(QStringLiteral("IKI"))));
}

TEST(FoldForSearch, PlainFoldTakesBothCapitalIsToDottedI) {
    const struct {
        const char* text;
        const char* folded;
    } cases[] = {
        {"I", "i"}, {"İ", "i"}, {"ı", "ı"}, {"GRID", "grid"}, {"IZGARA", "izgara"}, {"Işık İzmir", "işık izmir"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(foldPlainForSearch(QString::fromUtf8(c.text)), QString::fromUtf8(c.folded)) << c.text;
    // The plain fold is kept only where it differs from the Turkish one.
    EXPECT_TRUE(SearchFolded::of(QStringLiteral("grid ızgara İKİ")).plain.isEmpty());
    EXPECT_EQ(SearchFolded::of(QStringLiteral("GRID")).plainFold(), QStringLiteral("grid"));
}

// Either fold finds a text in English; the Turkish screen keeps the Turkish fold alone.
TEST(SearchContains, EnglishTakesEitherFoldTurkishItsOwn) {
    const struct {
        const char* text;
        const char* query;
        bool english;
        bool found;
    } cases[] = {
        {"Floor grid", "GRID", true, true},
        {"Floor grid", "grid", true, true},
        {"FLOOR GRID", "grid", true, true},
        {"FLOOR GRID", "Grid", true, true},
        {"Snapping: corner", "SNAPPING", true, true},
        {"Zemin ızgarası", "IZGARA", true, true},
        {"Zemin ızgarası", "IZGARA", false, true},
        {"Zemin ızgarası", "ızgara", false, true},
        {"İki nokta", "İKİ", false, true},
        {"Floor grid", "GRID", false, false},
        {"iki nokta", "IKI", false, false},
        {"iki nokta", "IKI", true, true},
        {"Floor grid", "", false, true},
        {"Floor grid", "zzq", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(searchContains(SearchFolded::of(QString::fromUtf8(c.text)), SearchFolded::of(QString::fromUtf8(c.query)),
                                 c.english),
                  c.found)
            << c.text << " / " << c.query << (c.english ? " (en)" : " (tr)");
    }
}

}  // namespace
}  // namespace qv
