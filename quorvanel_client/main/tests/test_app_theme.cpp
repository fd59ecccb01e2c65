// The app's theme on a real application: the style it puts on every widget, and how dialogs look.
#include <gtest/gtest.h>

#include <viewer_panels/model_row.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QToolButton>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionButton>
#include <cstdlib>
#include <QVBoxLayout>

#include "main/accessible_names.h"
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


// The brightest pixel of `area` in `image` (text is drawn lighter than the dark theme's backgrounds).
QColor brightest(const QImage& image, const QRect& area) {
    QColor best(Qt::black);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() + c.green() + c.blue() > best.red() + best.green() + best.blue()) best = c;
        }
    return best;
}

// Whether `area` holds a pixel within `tolerance` of `colour` in every channel.
bool holds(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 8) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                return true;
        }
    return false;
}

TEST_F(Theme, AHiddenModelRowsTitleIsPaintedInTheDisabledColour) {
    const ThemeColors& c = quorVanelTheme().colors;
    PanelColors colors;
    colors.text = c.onSurface;
    colors.disabled = c.onSurfaceVariant;
    colors.selectedRow = c.secondaryContainer;
    // Inside a card with a style sheet of its own, as in the side panel.
    QFrame card;
    card.setObjectName(QStringLiteral("panel-card"));
    card.setStyleSheet(QStringLiteral("#panel-card { background: %1; }").arg(c.surface.name()));
    auto* column = new QVBoxLayout(&card);
    auto* row = new ModelRow(colors);
    column->addWidget(row);
    card.resize(300, 60);
    card.show();
    const struct {
        bool shown;
        QColor expected;
    } cases[] = {{true, c.onSurface}, {false, c.onSurfaceVariant}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.shown ? "shown" : "hidden");
        row->setRow(1, QStringLiteral("HHHH gövde"), each.shown, false, {});
        QApplication::processEvents();
        const QImage image = card.grab().toImage();
        const QLabel* title = row->findChild<QLabel*>();
        const QRect area(title->mapTo(&card, QPoint(0, 0)), title->size());
        const QColor painted = brightest(image, area);
        EXPECT_NEAR(painted.red(), each.expected.red(), 12);
        EXPECT_NEAR(painted.green(), each.expected.green(), 12);
        EXPECT_NEAR(painted.blue(), each.expected.blue(), 12);
    }
}

TEST_F(Theme, CheckBoxesShowATickWhenCheckedAndABorderWhenEmpty) {
    const ThemeColors& c = quorVanelTheme().colors;
    const int side = quorVanelTheme().shapes.checkBoxSize;
    QWidget window;
    window.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&window);
    auto* checked = new QCheckBox(QStringLiteral("Paralel bakış"));
    checked->setChecked(true);
    auto* empty = new QCheckBox(QStringLiteral("Zemin ızgarası"));
    // The rows of a list with check marks (the clash test's layer pickers) draw the same box.
    auto* list = new QListView;
    auto* model = new QStandardItemModel(list);
    for (const bool on : {true, false}) {
        auto* item = new QStandardItem(on ? QStringLiteral("Boru") : QStringLiteral("Posta"));
        item->setCheckable(true);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        model->appendRow(item);
    }
    list->setModel(model);
    column->addWidget(checked);
    column->addWidget(empty);
    column->addWidget(list);
    window.resize(300, 240);
    window.show();
    QApplication::processEvents();
    const QImage image = window.grab().toImage();

    // The box square of each, found where the style puts the indicator.
    const auto boxOf = [&](QCheckBox* box) {
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        return QRect(box->mapTo(&window, r.topLeft()), r.size());
    };
    const QRect on = boxOf(checked);
    const QRect off = boxOf(empty);
    EXPECT_EQ(on.width(), side);
    // Checked: filled in the primary colour with a tick in the on-primary colour across its middle.
    EXPECT_TRUE(holds(image, on.adjusted(3, 3, -3, -3), c.primary));
    EXPECT_TRUE(holds(image, on.adjusted(4, 4, -4, -4), c.onPrimary, 24));
    // Empty: a clearly visible border, the inside the window's own background, and no tick.
    const QColor background = image.pixelColor(1, off.center().y());
    EXPECT_TRUE(holds(image, QRect(off.left(), off.center().y() - 2, 4, 4), c.onSurfaceVariant, 24));
    const QRect inside = off.adjusted(5, 5, -5, -5);  // clear of the rounded corners
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ASSERT_EQ(image.pixelColor(x, y), background) << x << "," << y;
    EXPECT_FALSE(holds(image, off, c.primary));

    // The list's marks: the first row's box filled, the second's not.
    const auto markOf = [&](int rowIndex) {
        const QRect rowRect = list->visualRect(model->index(rowIndex, 0));
        const QPoint at = list->viewport()->mapTo(&window, rowRect.topLeft());
        return QRect(at, QSize(rowRect.height() + side, rowRect.height()));
    };
    EXPECT_TRUE(holds(image, markOf(0), c.primary));
    EXPECT_TRUE(holds(image, markOf(0), c.onPrimary, 24));
    EXPECT_FALSE(holds(image, markOf(1), c.primary));
    EXPECT_TRUE(holds(image, markOf(1), c.onSurfaceVariant, 24));
}

TEST_F(Theme, ButtonKindsPaintTheirBackgrounds) {
    const ThemeColors& c = quorVanelTheme().colors;
    const struct {
        const char* kind;
        QColor background;
    } cases[] = {{"filled", c.primary}, {"tonal", c.secondaryContainer}, {"", c.surfaceContainerHigh}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.kind);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* button = new QPushButton(QStringLiteral("Sil"));
        if (*each.kind) button->setProperty("buttonStyle", QString::fromLatin1(each.kind));
        column->addWidget(button);
        window.show();
        QApplication::processEvents();
        const QImage image = button->grab().toImage();
        // Beside the text, inside the rounded corners.
        const QColor painted = image.pixelColor(6, image.height() / 2);
        EXPECT_EQ(painted.rgb(), each.background.rgb());
    }
    // A text button has no background of its own: the window shows through.
    QWidget window;
    window.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&window);
    auto* text = new QPushButton(QStringLiteral("Yeniden dene"));
    text->setProperty("buttonStyle", QStringLiteral("text"));
    column->addWidget(text);
    window.show();
    QApplication::processEvents();
    const QImage image = window.grab().toImage();
    const QPoint inside = text->mapTo(&window, QPoint(4, text->height() / 2));
    EXPECT_EQ(image.pixelColor(inside).rgb(), c.pageBackground.rgb());
    // Its label is in the primary colour.
    EXPECT_TRUE(holds(image, QRect(text->mapTo(&window, QPoint(0, 0)), text->size()), c.primary, 12));
}

TEST(AccessibleNames, IconButtonsAreNamedByTheirToolTipsAndOwnNamesStay) {
    installAccessibleNames(*qApp);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* icon = new QToolButton;
    icon->setToolTip(QStringLiteral("Yenile"));
    auto* worded = new QPushButton(QStringLiteral("Kapat"));
    worded->setToolTip(QStringLiteral("Pencereyi kapat"));
    auto* own = new QToolButton;
    own->setAccessibleName(QStringLiteral("Kendi adı"));
    own->setToolTip(QStringLiteral("İpucu"));
    auto* rich = new QToolButton;
    rich->setToolTip(QStringLiteral("<p>Model <b>aç</b></p>"));
    auto* search = new QLineEdit;
    search->setPlaceholderText(QStringLiteral("Katman ara (6)"));
    for (QWidget* w : std::initializer_list<QWidget*>{icon, worded, own, rich, search}) column->addWidget(w);
    window.show();
    QApplication::processEvents();
    const auto name = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    EXPECT_EQ(name(icon), QStringLiteral("Yenile"));
    EXPECT_EQ(name(worded), QStringLiteral("Kapat"));
    EXPECT_EQ(name(own), QStringLiteral("Kendi adı"));
    EXPECT_EQ(name(rich), QStringLiteral("Model aç"));
    EXPECT_EQ(name(search), QStringLiteral("Katman ara (6)"));
    // A new tool tip (the other language) renames the button; the widget's own name still stays.
    icon->setToolTip(QStringLiteral("Refresh"));
    own->setToolTip(QStringLiteral("Hint"));
    EXPECT_EQ(name(icon), QStringLiteral("Refresh"));
    EXPECT_EQ(name(own), QStringLiteral("Kendi adı"));
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
