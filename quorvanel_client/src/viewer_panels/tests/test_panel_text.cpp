/*
 * Table tests for the panel text helpers: millimetre triples as metres with one decimal, elapsed
 * time as minutes and two-digit seconds, and a layer list summary. Each failure message is the
 * expected text, so it names the case.
 */
#include <gtest/gtest.h>

#include "viewer_panels/panel_text.h"

using namespace std::chrono_literals;

TEST(PanelText, MetresHaveOneDecimalWithHalfwayValuesAwayFromZero) {
    struct Case {
        std::array<double, 3> mm;
        const char* text;
    };
    const Case cases[] = {
        {{120500, 20300, 31000}, "120.5 × 20.3 × 31.0 m"},
        // 0.25 is exactly halfway; the doubles nearest 0.15 and 0.35 lie just below those.
        {{250, 150, 350}, "0.3 × 0.1 × 0.3 m"},
        {{0, 0, 0}, "0.0 × 0.0 × 0.0 m"},
        {{99960, 1, 1234567}, "100.0 × 0.0 × 1234.6 m"},
    };
    for (const Case& c : cases) EXPECT_EQ(qv::metresText(c.mm), QString::fromUtf8(c.text)) << c.text;
}

TEST(PanelText, ElapsedIsMinutesAndTwoDigitSecondsWithoutHours) {
    struct Case {
        std::chrono::milliseconds elapsed;
        const char* text;
    };
    const Case cases[] = {
        {0ms, "0:00"}, {999ms, "0:00"}, {9s, "0:09"}, {75s, "1:15"}, {3725s, "62:05"}, {-5s, "0:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(qv::elapsedText(c.elapsed), QString::fromLatin1(c.text)) << c.text;
}

TEST(PanelText, LayerListNamesOneLayerAndCountsMore) {
    // An empty list gives a fixed word, one name is shown as is, and three names give a count.
    EXPECT_EQ(qv::layerListText({}), QStringLiteral("tamamı"));
    EXPECT_EQ(qv::layerListText({QStringLiteral("Güverte")}), QStringLiteral("Güverte"));
    EXPECT_EQ(qv::layerListText({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}),
              QStringLiteral("3 katman"));
}
