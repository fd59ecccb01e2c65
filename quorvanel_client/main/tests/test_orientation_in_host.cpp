// The real program, signed in, on a generated EBMX-flavoured ship: the program reads the frame system
// from the part names and says so; a person turns the bow with the bow card from the view menu and
// enters frame 0 in the ship reference dialog, and both are kept in the model folder.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>
#include <model_orientation/model_orientation.h>
#include <ship_reference/ship_reference.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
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

namespace {

using qv::test::chooseFromViewMenu;
using qv::test::kStageData;
using qv::test::openOn;
using qv::test::runUntil;
using qv::test::shownChild;
using qv::test::statusLine;
using qv::test::tap;
using qv::test::viewMenuItemText;
using qv::test::waitForViewMenuItem;

TEST(OrientationInHost, ThePartNamesGiveTheFrameSystemAndAPersonTurnsTheBowAndSetsFrame0) {
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("ebmx"));
    const int objects = qv::test::writeEbmxShip(folder);

    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {folder.toStdString()}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(openOn(window, signIn, objects));
    // A first start opens the guide over the viewer once the first frame is painted.
    ASSERT_TRUE(qv::test::closeGuideIfShown(window));

    // The frame system came from the names, and the snack bar said so.
    const QRegularExpression read(QStringLiteral(
        "^(Ölçü sistemi dosyadan okundu: baş \\+X, posta aralığı 700 mm \\(FR -?\\d+–-?\\d+\\)|"
        "Reference system read from the file: bow \\+X, frame spacing 700 mm \\(FR -?\\d+–-?\\d+\\))$"));
    QPointer<QLabel> snack = shownChild<QLabel>(window, QStringLiteral("snack-bar-text"));
    ASSERT_NE(snack, nullptr);
    EXPECT_TRUE(read.match(snack->text()).hasMatch()) << snack->text().toStdString();
    qv::test::saveScreenshot(window, QStringLiteral("reference-from-names.png"));
    const std::optional<qv::ShipReference> fromNames = qv::ShipReference::load(folder);
    ASSERT_TRUE(fromNames);
    EXPECT_EQ(fromNames->zones.front().spacingMm, 700);
    EXPECT_TRUE(
        waitForViewMenuItem(window, "view-reference",
                            QRegularExpression(QStringLiteral("^(Geminin ölçü sistemi \\(posta 700\\)|"
                                                              "Ship's reference system \\(frame 700\\))$"))));
    EXPECT_TRUE(
        waitForViewMenuItem(window, "view-orientation", QRegularExpression(QStringLiteral("\\+X.*\u2212Y"))))
        << viewMenuItemText(window, "view-orientation").toStdString();

    // The bow card from the view menu: the current bow's arrow is selected; another one is chosen.
    ASSERT_TRUE(chooseFromViewMenu(window, QStringLiteral("view-orientation")));
    QPointer<QWidget> card = shownChild<QWidget>(window, QStringLiteral("orientation-card"));
    ASSERT_NE(card, nullptr);
    auto* plusX = card->findChild<QAbstractButton*>(QStringLiteral("bow-plusX"));
    ASSERT_NE(plusX, nullptr);
    EXPECT_TRUE(plusX->isChecked());
    qv::test::saveScreenshot(window, QStringLiteral("bow-card.png"));
    tap(card->findChild<QAbstractButton*>(QStringLiteral("bow-plusY")));
    EXPECT_TRUE(runUntil([&] { return !card || !card->isVisible(); }));
    EXPECT_EQ(qv::ModelOrientation::load(folder).bow(), qv::BowAxis::plusY);

    // The reference dialog: frame 0 typed with a decimal comma, saved into the model folder.
    ASSERT_TRUE(chooseFromViewMenu(window, QStringLiteral("view-reference")));
    QPointer<QDialog> dialog = shownChild<QDialog>(window, QStringLiteral("reference-dialog"));
    ASSERT_NE(dialog, nullptr);
    auto* zones = dialog->findChild<QLineEdit*>(QStringLiteral("reference-zones"));
    ASSERT_NE(zones, nullptr);
    EXPECT_EQ(zones->text(), QStringLiteral("700"));
    auto* frame0 = dialog->findChild<QLineEdit*>(QStringLiteral("reference-frame0"));
    ASSERT_NE(frame0, nullptr);
    frame0->setFocus();
    frame0->selectAll();
    QTest::keyClicks(frame0, QStringLiteral("1250,5"));
    qv::test::saveScreenshot(*dialog, QStringLiteral("reference-dialog.png"));
    tap(dialog->findChild<QPushButton*>(QStringLiteral("reference-save")));
    EXPECT_TRUE(runUntil([&] { return !dialog || !dialog->isVisible(); }));
    EXPECT_TRUE(runUntil([&] {
        const auto stored = qv::ShipReference::load(folder);
        return stored && stored->frame0Mm == 1250.5;
    }));
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
