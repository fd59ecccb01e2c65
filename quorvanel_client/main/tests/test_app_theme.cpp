// The app's theme on a real application: the style it puts on every widget, and how dialogs look.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QStyle>

#include "main/app_theme.h"

namespace qv {
namespace {

class Theme : public ::testing::Test {
protected:
    void SetUp() override { applyQuorVanelTheme(*qApp); }
};

TEST_F(Theme, ToolTipsWaitTheThemesDelay) {
    // The delay Qt's tool tip timer reads from the widget's style, through the application's style sheet.
    QPushButton button;
    EXPECT_EQ(quorVanelTheme().toolTipDelayMs, 400);
    EXPECT_EQ(button.style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, &button), 400);
}

TEST_F(Theme, ColourRolesOfTheScheme) {
    const ThemeColors& c = quorVanelTheme().colors;
    const struct {
        const char* role;
        QColor colour;
        QRgb expected;
    } rows[] = {
        {"primary", c.primary, 0xFF4DA3FF},
        {"secondary container", c.secondaryContainer, 0xFF1E3A5C},
        {"on secondary container", c.onSecondaryContainer, 0xFFD6E8FF},
        {"tertiary", c.tertiary, 0xFFFFC56B},
        {"error", c.error, 0xFFFF7A6E},
        {"outline variant", c.outlineVariant, 0xFF2B3442},
        {"page background", c.pageBackground, 0xFF0D1117},
        {"card", c.card, 0xF2141920},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.role);
        EXPECT_EQ(row.colour.rgba(), row.expected);
    }
    const QPalette& palette = quorVanelTheme().palette;
    EXPECT_EQ(palette.color(QPalette::Window), c.pageBackground);
    EXPECT_EQ(palette.color(QPalette::ToolTipBase), c.surfaceContainerHighest);
}

TEST_F(Theme, TextStylesGiveTheirWeights) {
    const ThemeTextStyles& t = quorVanelTheme().text;
    EXPECT_EQ(t.titleMedium.font().weight(), QFont::DemiBold);
    // Letter spacing is kept in 1/64 pixel steps.
    EXPECT_NEAR(t.titleMedium.font().letterSpacing(), 0.1, 1.0 / 64);
    EXPECT_EQ(t.titleSmall.font().weight(), QFont::DemiBold);
    EXPECT_NEAR(t.titleSmall.font().letterSpacing(), 0.2, 1.0 / 64);
    EXPECT_EQ(t.labelLarge.font().weight(), QFont::DemiBold);
    EXPECT_DOUBLE_EQ(t.bodySmall.lineHeight, 1.35);
    EXPECT_EQ(t.bodySmall.color, quorVanelTheme().colors.onSurfaceVariant);
}

TEST_F(Theme, DialogsHaveARoundedOutlineVariantBorder) {
    // A dialog is a window of its own, so its rectangle stays; the border inside it is rounded.
    QDialog dialog;
    dialog.resize(240, 160);
    const QImage image = dialog.grab().toImage();
    const ThemeColors& c = quorVanelTheme().colors;
    EXPECT_EQ(image.pixelColor(120, 0).rgb(), c.outlineVariant.rgb());
    EXPECT_EQ(image.pixelColor(239, 80).rgb(), c.outlineVariant.rgb());
    EXPECT_EQ(image.pixelColor(120, 80).rgb(), c.surfaceContainerLow.rgb());
    // With 20-pixel corners the top border leaves the edge only past x = 20: at x = 10 the rounded
    // corner is nearly 3 pixels below it (a smaller radius would draw the border there).
    EXPECT_EQ(image.pixelColor(10, 0).rgb(), c.surfaceContainerLow.rgb());
    EXPECT_EQ(image.pixelColor(0, 10).rgb(), c.surfaceContainerLow.rgb());
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
