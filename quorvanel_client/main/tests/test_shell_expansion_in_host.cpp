// The real program on a generated EBMX ship (whose part names give the frame system): the bottom and
// bilge shell plates picked from below in multi-select mode, "Kaplama açınımı" from their context
// menu, the progress dialog, then the drawing page with the unfolded plates, frame marks and "FR"
// guides; the section cut in force before is in force again afterwards.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>
#include <section_drawing_page/section_drawing_page.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app_window.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_main.h"
#include "generated_ship.h"
#include "in_host_menu.h"
#include "main/viewer_screen.h"

namespace {

using qv::test::chooseFromViewMenu;
using qv::test::kStageData;
using qv::test::openOn;
using qv::test::runUntil;
using qv::test::shownChild;
using qv::test::tap;

// A bottom (S1) or bilge (S2) shell plate, by its name in the file.
bool bottomOrBilge(const QString& name) {
    static const QRegularExpression plate(QStringLiteral("^Kabuk .* S[12] "));
    return plate.match(name).hasMatch();
}

TEST(ShellExpansionInHost, BottomAndBilgePlatesUnfoldOntoTheDrawingPage) {
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("ebmx"));
    const int objects = qv::test::writeEbmxShip(folder, 400);

    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {folder.toStdString()}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(openOn(window, signIn, objects));
    ASSERT_TRUE(qv::test::closeGuideIfShown(window));
    // The frame system is read from the part names.
    QPointer<QLabel> snack = shownChild<QLabel>(window, QStringLiteral("snack-bar-text"));
    ASSERT_NE(snack, nullptr);
    ASSERT_TRUE(snack->text().contains(QStringLiteral("700"))) << snack->text().toStdString();

    auto* screen =
        static_cast<qv::ViewerScreen*>(window.findChild<QWidget*>(QStringLiteral("viewer-screen")));
    ASSERT_NE(screen, nullptr);
    const qv::ViewerScreenState* state = screen->state();
    QWidget* viewport = window.findChild<QWidget*>(QStringLiteral("viewport"));
    ASSERT_NE(viewport, nullptr);

    // A section cut in force before the expansion: level, through the middle of the height, so the
    // bottom stays in view.
    auto* sectionButton = window.findChild<QToolButton*>(QStringLiteral("section-toggle"));
    ASSERT_TRUE(sectionButton && sectionButton->isVisible());
    QTest::mouseClick(sectionButton, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return state->sections().size() == 1; }));
    QPointer<QWidget> levelCut = shownChild<QWidget>(window, QStringLiteral("section-0-axis-Z"));
    ASSERT_NE(levelCut, nullptr);
    tap(levelCut);
    ASSERT_TRUE(runUntil([&] { return state->sections().size() == 1 && state->sections()[0].axis() == 2; }));
    const std::vector<qv::SectionCut> userCuts = state->sections();

    // From below only the bottom and the bilges show: pick plates there in multi-select mode.
    ASSERT_TRUE(chooseFromViewMenu(window, QStringLiteral("view-bottom")));
    qv::test::waitFor(*viewport, [](const QImage&) { return true; });
    QPointer<QWidget> multi = shownChild<QWidget>(window, QStringLiteral("multi-select-open"));
    ASSERT_NE(multi, nullptr);
    tap(multi);
    ASSERT_TRUE(runUntil([&] { return state->multiSelect(); }));
    const auto primary = [&] { return state->selectedObject() ? state->selectedObject()->renderId : 0; };
    // Taps a point and waits until the selection answered (nothing changes on empty space).
    const auto tapAt = [&](QPoint at) {
        const std::size_t before = state->selectedIds().size();
        const int was = primary();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        runUntil([&] { return state->selectedIds().size() != before || primary() != was; }, 1500);
    };
    std::optional<QPoint> onPlate;
    // Right of the side panel, left of the cards.
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 11; ++column) {
            const QPoint at(viewport->width() * (36 + column * 3) / 100,
                            viewport->height() * (14 + row * 12) / 100);
            const std::size_t before = state->selectedIds().size();
            tapAt(at);
            const std::size_t after = state->selectedIds().size();
            if (after < before) {
                tapAt(at);  // a plate picked already: taken away, so back again
                if (state->selectedIds().size() == before) onPlate = at;
            } else if (after > before) {
                if (state->selectedObject() && bottomOrBilge(state->selectedObject()->name))
                    onPlate = at;
                else
                    tapAt(at);  // not a plate to unfold: away again
            }
        }
    ASSERT_TRUE(onPlate);
    const std::vector<qv::SceneId> plates = state->selectedIds();
    ASSERT_GE(plates.size(), 2u);
    qv::test::saveScreenshot(window, "expansion-selected.png");

    // The context menu of a selected plate offers the expansion for the whole selection.
    QTest::mouseClick(viewport, Qt::RightButton, {}, *onPlate);
    QPointer<QMenu> menu = shownChild<QMenu>(window, QStringLiteral("viewport-context-menu"));
    ASSERT_NE(menu, nullptr);
    QAction* expansion = menu->findChild<QAction*>(QStringLiteral("context-expansion"));
    ASSERT_NE(expansion, nullptr);
    EXPECT_TRUE(expansion->text() == QStringLiteral("Kaplama açınımı") ||
                expansion->text() == QStringLiteral("Shell expansion"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(expansion).center());

    // The progress dialog shows while the stations are queried; Escape does not close it, and the
    // viewer's cuts are set aside meanwhile.
    QPointer<QWidget> progress;
    ASSERT_TRUE(runUntil([&] {
        progress = window.findChild<QWidget*>(QStringLiteral("expansion-progress"));
        return progress && progress->isVisible();
    }));
    EXPECT_TRUE(runUntil([&] { return state->sections().empty(); }));
    QTest::keyClick(progress, Qt::Key_Escape);
    int shownProgress = 0;
    runUntil([&] {
        if (progress)
            if (auto* bar = progress->findChild<QProgressBar*>(QStringLiteral("progress-bar")))
                shownProgress = std::max(shownProgress, bar->value());
        return shownProgress > 100;
    });
    EXPECT_TRUE(progress && progress->isVisible());
    qv::test::saveScreenshot(window, "expansion-progress.png");

    // Then the page with the unfolded plates.
    ASSERT_TRUE(runUntil(
        [&] { return window.findChild<QWidget*>(QStringLiteral("drawing-page")) != nullptr; }, 120000));
    EXPECT_TRUE(runUntil([&] { return progress.isNull() || !progress->isVisible(); }));
    auto* page =
        static_cast<qv::SectionDrawingPage*>(window.findChild<QWidget*>(QStringLiteral("drawing-page")));
    QPointer<QWidget> pageAlive(page);
    ASSERT_TRUE(runUntil([&] { return page->state()->fitted(); }));
    const qv::SectionDrawing& drawing = *page->state()->drawing();
    const QString title = page->findChild<QLabel*>(QStringLiteral("drawing-title"))->toolTip();
    const QRegularExpression titled(
        QStringLiteral("^(Kaplama açınımı · %1 sac · \\d+ istasyon · eğri boyu \\d+ mm|"
                       "Shell expansion · %1 %2 · \\d+ stations · girth \\d+ mm)$")
            .arg(plates.size())
            .arg(plates.size() == 1 ? QStringLiteral("plate") : QStringLiteral("plates")));
    EXPECT_TRUE(titled.match(title).hasMatch()) << title.toStdString();
    // Outlines of the chosen plates and marks of the frames crossing them.
    std::size_t outlines = 0, marks = 0;
    for (const qv::DrawingLine& line : drawing.lines()) {
        const bool plate = std::find(plates.begin(), plates.end(), qv::SceneId(line.id)) != plates.end();
        (plate ? outlines : marks) += 1;
    }
    EXPECT_GT(outlines, 4 * plates.size());
    EXPECT_GT(marks, 0u);
    ASSERT_FALSE(drawing.guides().empty());
    for (const qv::DrawingGuide& guide : drawing.guides()) {
        EXPECT_TRUE(guide.vertical);
        EXPECT_TRUE(guide.label.startsWith(QStringLiteral("FR "))) << guide.label.toStdString();
    }
    // The viewer's cut is back.
    EXPECT_EQ(state->sections(), userCuts);
    runUntil([] { return false; }, 500);
    qv::test::saveScreenshot(window, "shell-expansion.png");

    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("drawing-close")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return pageAlive.isNull(); }));
    EXPECT_EQ(state->sections(), userCuts);
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
