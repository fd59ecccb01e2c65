// The bow-direction card through its real widgets under the offscreen platform: its texts, the cross
// of arrows, the selected arrow and what its buttons call.
#include <gtest/gtest.h>
#include <viewer_cards/orientation_card.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace qv {
namespace {

// Records what the card's callbacks report: every chosen axis in order, and how many times cancel
// ran.
struct Shown {
    std::unique_ptr<OrientationCard> card;
    std::vector<BowAxis> chosen;
    int cancelled = 0;
};

// Shown is heap-allocated so the raw pointer captured by the callbacks stays valid after the
// unique_ptr is returned. Processing events after show handles pending events before the tests
// read texts and geometries.
std::unique_ptr<Shown> show(std::optional<BowAxis> current) {
    auto shown = std::make_unique<Shown>();
    Shown* raw = shown.get();
    shown->card = std::make_unique<OrientationCard>(
        current, [raw](BowAxis axis) { raw->chosen.push_back(axis); }, [raw] { ++raw->cancelled; });
    shown->card->show();
    QApplication::processEvents();
    return shown;
}

TEST(OrientationCard, AsksForTheBowWithItsTextsAndFourArrowsAsACross) {
    auto shown = show(std::nullopt);
    OrientationCard& card = *shown->card;
    EXPECT_EQ(card.objectName(), QStringLiteral("orientation-card"));
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("orientation-heading"))->text(),
              QStringLiteral("Geminin başı hangi tarafta?"));
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("orientation-text"))->text(),
              QStringLiteral("Model üstten gösteriliyor. Başın baktığı oku seçin; sancak ve iskele buna göre "
                             "belirlenir."));
    EXPECT_EQ(card.findChild<QPushButton*>(QStringLiteral("orientation-cancel"))->text(),
              QStringLiteral("Sonra"));

    for (BowAxis axis : kBowAxes) {
        ASSERT_NE(card.arrow(axis), nullptr) << name(axis);
        // Each arrow's object name is "bow-" followed by its axis name.
        EXPECT_EQ(card.arrow(axis)->objectName(),
                  QStringLiteral("bow-") + QString::fromLatin1(name(axis).data()));
        EXPECT_EQ(card.arrow(axis)->toolTip(), QStringLiteral("Baş bu tarafta"));
    }
    const QRect up = card.arrow(BowAxis::plusY)->geometry();
    const QRect left = card.arrow(BowAxis::minusX)->geometry();
    const QRect right = card.arrow(BowAxis::plusX)->geometry();
    const QRect down = card.arrow(BowAxis::minusY)->geometry();
    // Up above the middle row, down below it, both centred between left and right.
    EXPECT_LT(up.bottom(), left.top());
    EXPECT_GT(down.top(), left.bottom());
    EXPECT_EQ(left.center().y(), right.center().y());
    EXPECT_EQ(up.center().x(), down.center().x());
    EXPECT_GT(up.center().x(), left.right());
    EXPECT_LT(up.center().x(), right.left());
    // QRect::right() is left + width - 1, so the gap is counted from the pixel after it. For
    // example, a left arrow ending at 99 and a right arrow starting at 140 give 140 - 100 = 40 px.
    EXPECT_EQ(right.left() - (left.right() + 1), 40);
}

TEST(OrientationCard, OnlyTheCurrentBowsArrowIsSelected) {
    for (std::optional<BowAxis> current :
         {std::optional<BowAxis>(), std::optional(BowAxis::plusX), std::optional(BowAxis::plusY),
          std::optional(BowAxis::minusX), std::optional(BowAxis::minusY)}) {
        // Labels each pass with the stored axis, or "none", so a failure names its case.
        SCOPED_TRACE(current ? std::string(name(*current)) : std::string("none"));
        auto shown = show(current);
        for (BowAxis axis : kBowAxes)
            EXPECT_EQ(shown->card->arrow(axis)->isChecked(), current == axis) << name(axis);
    }
}

TEST(OrientationCard, ArrowsChooseTheirAxisAndLaterCancels) {
    auto shown = show(BowAxis::plusX);
    // Clicks go in kBowAxes order, so chosen must list the axes in that same order.
    for (BowAxis axis : kBowAxes) QTest::mouseClick(shown->card->arrow(axis), Qt::LeftButton);
    EXPECT_EQ(shown->chosen, std::vector<BowAxis>(kBowAxes.begin(), kBowAxes.end()));
    // Pressing does not move the selection: the card shows what is stored until it is built again.
    EXPECT_TRUE(shown->card->arrow(BowAxis::plusX)->isChecked());
    EXPECT_FALSE(shown->card->arrow(BowAxis::minusY)->isChecked());
    EXPECT_EQ(shown->cancelled, 0);
    QTest::mouseClick(shown->card->findChild<QPushButton*>(QStringLiteral("orientation-cancel")),
                      Qt::LeftButton);
    EXPECT_EQ(shown->cancelled, 1);
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    // The QApplication has to exist before any widget is built, so it is made before the tests are
    // set up.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
