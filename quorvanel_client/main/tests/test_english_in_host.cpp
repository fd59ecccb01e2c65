// The real program in English on a generated EBMX ship, as an English-speaking person uses it: the
// viewer, the properties of a sloped bilge plate, the shell expansion of that one plate and a
// face-to-face distance. No text outside model data (part and layer names, the file's name) holds a
// Turkish letter, the plate's location reads in ship terms in English, the expansion's title counts
// one plate and the measure bar names the measured faces in English.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>
#include <l10n/app_locale.h>
#include <object_properties/property_line.h>
#include <section_drawing_page/section_drawing_page.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app_window.h"
#include "generated_ship.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_main.h"
#include "in_host_menu.h"
#include "main/viewer_screen.h"

namespace {

using qv::test::chooseFromViewMenu;
using qv::test::kStageData;
using qv::test::openOn;
using qv::test::runUntil;
using qv::test::shownChild;

bool holdsTurkish(const QString& text) {
    static const QRegularExpression turkish(QStringLiteral("[çğıİöşüÇĞÖŞÜ]"));
    return turkish.match(text).hasMatch();
}

// "key: text" for every shown label, button text and tool tip under `root` that holds a Turkish
// letter, leaving out the widgets that show model data (and their children).
QStringList turkishTexts(QWidget& root, const QStringList& modelData) {
    QStringList found;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        bool data = false;
        for (QWidget* at = widget; at && at != &root && !data; at = at->parentWidget())
            data = modelData.contains(at->objectName());
        if (data) continue;
        QStringList texts{widget->toolTip()};
        if (const auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
        if (const auto* button = qobject_cast<QAbstractButton*>(widget)) texts << button->text();
        for (const QString& text : texts)
            if (holdsTurkish(text)) found << widget->objectName() + QStringLiteral(": ") + text;
    }
    return found;
}

// A bilge shell plate (S2, sloped), by its name in the file.
bool bilgePlate(const QString& name) {
    static const QRegularExpression plate(QStringLiteral("^Kabuk .* S2 "));
    return plate.match(name).hasMatch();
}

TEST(EnglishInHost, TheViewerASlopedPlatesPropertiesAndItsShellExpansionReadInEnglish) {
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("ebmx"));
    const int objects = qv::test::writeEbmxShip(folder, 400);

    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {folder.toStdString()}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(openOn(window, signIn, objects));
    ASSERT_TRUE(qv::test::closeGuideIfShown(window));
    // The person switches the program to English; every shown text follows at once.
    qv::AppLocale::instance().setLanguage(qv::AppLanguage::en);
    ASSERT_TRUE(runUntil([&] { return qv::test::statusLine(window).contains(QStringLiteral(" objects")); }))
        << qv::test::statusLine(window).toStdString();

    auto* screen =
        static_cast<qv::ViewerScreen*>(window.findChild<QWidget*>(QStringLiteral("viewer-screen")));
    ASSERT_NE(screen, nullptr);
    const qv::ViewerScreenState* state = screen->state();
    QWidget* viewport = window.findChild<QWidget*>(QStringLiteral("viewport"));
    ASSERT_NE(viewport, nullptr);
    qv::test::waitFor(*viewport, [](const QImage&) { return true; });
    qv::test::saveScreenshot(window, "english-viewer.png");
    // The layer list and the model rows show the file's names.
    const QStringList modelData = {QStringLiteral("layer-list"), QStringLiteral("model-panel-rows"),
                                   QStringLiteral("selection-label")};
    EXPECT_TRUE(turkishTexts(window, modelData).isEmpty()) << turkishTexts(window, modelData).join(u'\n').toStdString();

    // From below the bilge plates show: tap until one is selected.
    ASSERT_TRUE(chooseFromViewMenu(window, QStringLiteral("view-bottom")));
    qv::test::waitFor(*viewport, [](const QImage&) { return true; });
    std::optional<QPoint> onPlate;
    QStringList picked;
    // Another shell plate, for a face-to-face measurement later.
    std::optional<QPoint> otherPlate;
    // Right of the side panel, left of the rail.
    for (int row = 0; row < 8 && !(onPlate && otherPlate); ++row)
        for (int column = 0; column < 14 && !(onPlate && otherPlate); ++column) {
            const QPoint at(viewport->width() * (33 + column * 4) / 100, viewport->height() * (10 + row * 11) / 100);
            const int was = state->selectedObject() ? state->selectedObject()->renderId : 0;
            QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
            runUntil([&] { return state->selectedObject() && state->selectedObject()->renderId != was; }, 1500);
            if (!state->selectedObject()) continue;
            picked << state->selectedObject()->name;
            if (bilgePlate(state->selectedObject()->name)) {
                if (!onPlate) onPlate = at;
            } else if (state->selectedObject()->name.startsWith(QStringLiteral("Kabuk "))) {
                otherPlate = at;
            }
        }
    ASSERT_TRUE(onPlate) << picked.join(QStringLiteral(" | ")).toStdString();
    // The bilge plate selected again.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, *onPlate);
    ASSERT_TRUE(runUntil([&] { return state->selectedObject() && bilgePlate(state->selectedObject()->name); }));
    // The card may be built anew while the selection settles: take it once it has.
    runUntil([] { return false; }, 500);
    QPointer<QWidget> properties = shownChild<QWidget>(window, QStringLiteral("object-properties"));
    ASSERT_NE(properties, nullptr);
    qv::test::saveScreenshot(window, "english-sloped-plate.png");
    // The location of the sloped plate: both ends in English ship terms.
    QStringList rows;
    // Each row's full text (a long one is elided on screen, whole in its tool tip).
    // The program is a module with its own copy of the classes: found by class name, not by cast.
    for (QWidget* row : properties->findChildren<QWidget*>())
        if (row->isVisible() && row->inherits("qv::PropertyLine"))
            rows << static_cast<const qv::PropertyLine*>(row)->text();
    static const QRegularExpression slopedEnds(
        QStringLiteral("(STBD|PORT) (BOTTOM|TOP|STERN|BOW) / .* (STBD|PORT) (BOTTOM|TOP|STERN|BOW)"));
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                            [](const QString& text) { return slopedEnds.match(text).hasMatch(); }))
        << rows.join(QStringLiteral(" | ")).toStdString();
    for (const QString& word : {QStringLiteral("SANCAK"), QStringLiteral("İSKELE"), QStringLiteral("KIÇ"),
                                QStringLiteral("BAŞ"), QStringLiteral("ALT"), QStringLiteral("ÜST")})
        EXPECT_FALSE(rows.join(QLatin1Char(' ')).contains(word)) << rows.join(QStringLiteral(" | ")).toStdString();
    // The app's row titles read in English; the user-string rows (title and value) and the layer's
    // name are model data.
    QStringList titles;
    for (const QString& row : rows) titles << row.section(QStringLiteral(": "), 0, 0);
    for (const char* english : {"Frame", "Centre line", "Base line", "Layer", "Type", "Size"})
        EXPECT_TRUE(titles.contains(QString::fromUtf8(english))) << english << ": " << titles.join(u',').toStdString();
    for (const char* turkish : {"Posta", "Merkez hattı", "Taban", "Katman", "Tür", "Ölçü", "Kalınlık", "Mesh sapması"})
        EXPECT_FALSE(titles.contains(QString::fromUtf8(turkish))) << turkish;
    const QStringList cardData = modelData + QStringList{QStringLiteral("object-properties"),
                                                         QStringLiteral("selection-card-name-caption")};
    EXPECT_TRUE(turkishTexts(window, cardData).isEmpty()) << turkishTexts(window, cardData).join(u'\n').toStdString();

    // The shell expansion of this one plate, from its context menu.
    QTest::mouseClick(viewport, Qt::RightButton, {}, *onPlate);
    QPointer<QMenu> menu = shownChild<QMenu>(window, QStringLiteral("viewport-context-menu"));
    ASSERT_NE(menu, nullptr);
    QAction* expansion = menu->findChild<QAction*>(QStringLiteral("context-expansion"));
    ASSERT_NE(expansion, nullptr);
    EXPECT_EQ(expansion->text(), QStringLiteral("Shell expansion"));
    for (QAction* action : menu->actions()) EXPECT_FALSE(holdsTurkish(action->text())) << action->text().toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(expansion).center());
    ASSERT_TRUE(runUntil(
        [&] { return window.findChild<QWidget*>(QStringLiteral("drawing-page")) != nullptr; }, 120000));
    auto* page =
        static_cast<qv::SectionDrawingPage*>(window.findChild<QWidget*>(QStringLiteral("drawing-page")));
    ASSERT_TRUE(runUntil([&] { return page->state()->fitted(); }));
    const QString title = page->findChild<QLabel*>(QStringLiteral("drawing-title"))->toolTip();
    static const QRegularExpression onePlate(
        QStringLiteral("^Shell expansion · 1 plate · \\d+ stations · girth \\d+ mm$"));
    EXPECT_TRUE(onePlate.match(title).hasMatch()) << title.toStdString();
    runUntil([] { return false; }, 500);
    qv::test::saveScreenshot(window, "english-shell-expansion.png");
    EXPECT_TRUE(turkishTexts(*page, {}).isEmpty()) << turkishTexts(*page, {}).join(u'\n').toStdString();

    QPointer<QWidget> pageAlive(page);
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("drawing-close")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return pageAlive.isNull(); }));

    // A face-to-face distance between the bilge plate and another shell plate: the bar's rows read
    // "Measured: surface ↔ surface", with no Turkish letter.
    ASSERT_TRUE(otherPlate) << picked.join(QStringLiteral(" | ")).toStdString();
    QPointer<QToolButton> distanceTool = shownChild<QToolButton>(window, QStringLiteral("measure-distance"));
    ASSERT_NE(distanceTool, nullptr);
    distanceTool->click();
    QPointer<QToolButton> faces = shownChild<QToolButton>(window, QStringLiteral("pick-plane"));
    ASSERT_NE(faces, nullptr);
    faces->click();
    qv::test::waitFor(*viewport, [](const QImage&) { return true; });
    QTest::mouseClick(viewport, Qt::LeftButton, {}, *onPlate);
    runUntil([] { return false; }, 1000);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, *otherPlate);
    // The result card's rows, one label each, joined one per line.
    const auto detailRows = [&window] {
        QStringList rows;
        if (const auto* details = window.findChild<QWidget*>(QStringLiteral("measure-details"));
            details && details->isVisible())
            for (const QLabel* row : details->findChildren<QLabel*>(QStringLiteral("measure-row")))
                if (row->isVisible()) rows << row->text();
        return rows.join(QLatin1Char('\n'));
    };
    ASSERT_TRUE(runUntil([&] { return detailRows().contains(QStringLiteral("Measured")); }));
    runUntil([] { return false; }, 500);
    qv::test::saveScreenshot(window, "english-face-to-face.png");
    const QString details = detailRows();
    EXPECT_TRUE(details.contains(QStringLiteral("surface ↔ surface"))) << details.toStdString();
    EXPECT_FALSE(holdsTurkish(details)) << details.toStdString();
    EXPECT_TRUE(turkishTexts(window, cardData).isEmpty()) << turkishTexts(window, cardData).join(u'\n').toStdString();
    qv::AppLocale::instance().setLanguage(qv::AppLanguage::tr);
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
