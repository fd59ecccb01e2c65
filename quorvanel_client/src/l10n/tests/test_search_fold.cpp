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

}  // namespace
}  // namespace qv
