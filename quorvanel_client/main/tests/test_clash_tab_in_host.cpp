// The real program on the generated sample, signed in: the clash tab lists the sample's designed
// penetration; a test of the frames and the fire main against the ballast pipes and the pumps, set up
// in the test dialog, runs the real clash program; a tapped clash is highlighted and the camera flies
// to it; a group marked as not a problem moves below the heading and is kept in the model's review
// file. Then a second generated ship opened beside the sample is searched against it.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>
#include <shipgen/ship_model.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app_window.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_clash_dialog.h"
#include "in_host_main.h"
#include "in_host_menu.h"
#include "main/clash_list.h"

namespace {

using qv::ClashListModel;
using qv::test::changedShare;
using qv::test::findShown;
using qv::test::kStageData;
using qv::test::libraryFolder;
using qv::test::pickClashTestLayer;
using qv::test::runUntil;
using qv::test::statusLine;
using qv::test::waitFor;

// The program's clash tab, reached by keys and the list's roles (the program holds its own copy of
// the widgets' code, so nothing is cast to this test's classes).
class ClashTabInHost {
public:
    explicit ClashTabInHost(QWidget& window) : window_(window) {}

    QListView* view() const { return window_.findChild<QListView*>(QStringLiteral("clash-list-rows")); }
    QAbstractItemModel* rows() const { return view() ? view()->model() : nullptr; }
    QModelIndex index(const QString& key) const {
        if (!rows()) return {};
        for (int row = 0; row < rows()->rowCount(); ++row)
            if (rows()->index(row, 0).data(ClashListModel::KeyRole).toString() == key)
                return rows()->index(row, 0);
        return {};
    }
    // Keys of the rows of one kind, in order.
    QStringList keys(qv::ClashRow::Kind kind) const {
        QStringList out;
        for (int row = 0; rows() && row < rows()->rowCount(); ++row) {
            const QModelIndex at = rows()->index(row, 0);
            if (at.data(ClashListModel::KindRole).toInt() == int(kind))
                out << at.data(ClashListModel::KeyRole).toString();
        }
        return out;
    }
    bool shown(const char* key) const {
        auto* widget = window_.findChild<QWidget*>(QLatin1String(key));
        return widget && widget->isVisible();
    }
    QString text(const char* key) const {
        if (auto* label = window_.findChild<QLabel*>(QLatin1String(key))) return label->text();
        if (auto* button = window_.findChild<QAbstractButton*>(QLatin1String(key))) return button->text();
        return {};
    }
    bool click(const char* key) {
        auto* button = window_.findChild<QAbstractButton*>(QLatin1String(key));
        if (!button || !button->isVisible()) return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    // Scrolls the row into view and clicks it at `x` from its left edge (its middle when negative).
    bool clickRow(const QString& key, int x = -1) {
        const QModelIndex at = index(key);
        if (!at.isValid()) return false;
        view()->scrollTo(at);
        const QRect rect = view()->visualRect(at);
        const QPoint point = x < 0 ? rect.center() : QPoint(rect.left() + x, rect.center().y());
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, point);
        return true;
    }
    // Presses a group header's dismiss button (at the right end of the row).
    bool pressGroupButton(const QString& key) {
        const QModelIndex at = index(key);
        if (!at.isValid()) return false;
        view()->scrollTo(at);
        const QRect rect = view()->visualRect(at);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {},
                          QPoint(rect.right() - 18, rect.center().y()));
        return true;
    }

private:
    QWidget& window_;
};

// The program speaks the system's language: a text is right in either.
bool either(const QString& text, const QString& turkish, const QString& english) {
    return text == turkish || text == english;
}

TEST(ClashTabInHost, ReviewTheSampleRunATestFlyToAClashAndSearchBetweenModels) {
#ifdef KVCLASH_PATH
    qputenv("QUORVANEL_KVCLASH", KVCLASH_PATH);
#endif
    QTemporaryDir temp;
    // A second ship in the library, for the search between models.
    kv::shipgen::ShipOptions options;
    options.seed = 77;
    options.target_objects = 60;
    options.detail = 1;
    options.source_file_name = "ikinci.3dm";
    const auto second =
        kv::shipgen::writeShipPackage(temp.filePath(QStringLiteral("ikinci")).toStdString(), options);
    QDir().mkpath(libraryFolder());
    const QString secondFolder =
        libraryFolder() + QLatin1Char('/') + QString::fromStdString(second.model_id.to_string());
    ASSERT_TRUE(QDir().rename(temp.filePath(QStringLiteral("ikinci")), secondFolder));

    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(1100, 760)))
        << window.ErrorText();
    ASSERT_TRUE(signIn.signIn(window)) << signIn.failure();
    const QRegularExpression loaded(QStringLiteral("^gemi_blok_B12\\.3dm · \\d+ (nesne|objects)"));
    ASSERT_TRUE(runUntil([&] { return loaded.match(statusLine(window)).hasMatch(); }))
        << statusLine(window).toStdString();
    ASSERT_TRUE(qv::test::closeGuideIfShown(window));
    auto* viewport = window.findChild<QWidget*>(QStringLiteral("viewport"));
    ASSERT_NE(viewport, nullptr);
    const auto save = [&](const char* name) { qv::test::saveScreenshot(window, name); };
    ClashTabInHost tab(window);

    // The tab: the sample's own analysis with its designed penetration, a single flat clash.
    auto* clashesTab = window.findChild<QAbstractButton*>(QStringLiteral("tab-clashes"));
    ASSERT_NE(clashesTab, nullptr);
    EXPECT_TRUE(clashesTab->text().endsWith(QStringLiteral("(1)"))) << clashesTab->text().toStdString();
    QTest::mouseClick(clashesTab, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return tab.view() && tab.view()->isVisible(); }));
    EXPECT_TRUE(tab.shown("clash-summary"));
    EXPECT_TRUE(tab.text("clash-summary").startsWith(QStringLiteral("1 ")));
    ASSERT_EQ(tab.keys(qv::ClashRow::Kind::tile), QStringList{QStringLiteral("clash-0")});
    EXPECT_TRUE(tab.keys(qv::ClashRow::Kind::group).isEmpty());
    save("clash-1-analysis.png");

    // "Test ayarla": frames and fire main against ballast pipes and pumps, 50 mm clearance. The dialog
    // runs its own modal loop, so it is filled in from a timer inside that loop.
    bool filledIn = false;
    QTimer fill;
    fill.setInterval(100);
    QObject::connect(&fill, &QTimer::timeout, [&] {
        QDialog* dialog = findShown<QDialog>(QStringLiteral("clash-test-dialog"));
        if (!dialog) return;
        fill.stop();
        EXPECT_TRUE(pickClashTestLayer(*dialog, QStringLiteral("a"), QStringLiteral("Tekne::Postalar")));
        EXPECT_TRUE(pickClashTestLayer(*dialog, QStringLiteral("a"), QStringLiteral("Boru::Yangın")));
        EXPECT_TRUE(pickClashTestLayer(*dialog, QStringLiteral("b"), QStringLiteral("Boru::Balast")));
        EXPECT_TRUE(pickClashTestLayer(*dialog, QStringLiteral("b"), QStringLiteral("Donatım::Pompalar")));
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("clash-test-clearance")),
                          Qt::LeftButton);
        auto* clearance = dialog->findChild<QLineEdit*>(QStringLiteral("clash-test-clearance-mm"));
        if (!clearance) {
            ADD_FAILURE() << "no clearance field";
            dialog->reject();
            return;
        }
        clearance->selectAll();
        QTest::keyClicks(clearance, QStringLiteral("50"));
        QTest::qWait(100);
        qv::test::saveScreenshot(*dialog, QStringLiteral("clash-2-dialog.png"));
        filledIn = true;
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("clash-test-run")),
                          Qt::LeftButton);
    });
    fill.start();
    ASSERT_TRUE(tab.click("clash-test-setup"));
    ASSERT_TRUE(runUntil([&] { return filledIn; }));

    // The real clash program runs; the tab then shows the user's test and its groups.
    ASSERT_TRUE(runUntil([&] { return tab.shown("clash-test-label"); }, 60000))
        << tab.text("clash-test-error-text").toStdString();
    EXPECT_FALSE(tab.shown("clash-test-error"));
    EXPECT_TRUE(either(tab.text("clash-test-label"),
                       QStringLiteral("Sizin testiniz: 4 kural · asgari açıklık 50 mm"),
                       QStringLiteral("Your test: 4 rules · minimum clearance 50 mm")))
        << tab.text("clash-test-label").toStdString();
    EXPECT_TRUE(tab.shown("clash-test-reset"));
    const QStringList groups = tab.keys(qv::ClashRow::Kind::group);
    ASSERT_GE(groups.size(), 2) << tab.rows()->rowCount();
    QString framesGroup;
    QString pumpsGroup;
    for (const QString& key : groups) {
        const QString name = tab.index(key).data().toString();
        if (name == QStringLiteral("Postalar ↔ Balast")) framesGroup = key;
        if (name == QStringLiteral("Yangın ↔ Pompalar")) pumpsGroup = key;
    }
    ASSERT_FALSE(framesGroup.isEmpty());
    ASSERT_FALSE(pumpsGroup.isEmpty());

    // A tap on the penetration's tile: selected, two parts highlighted, the camera flies to it.
    QString tile;
    for (const QString& key : tab.keys(qv::ClashRow::Kind::tile))
        if (tab.index(key).data(ClashListModel::PenetrationRole).toBool()) tile = key;
    ASSERT_FALSE(tile.isEmpty());
    const QImage before = waitFor(*viewport, [](const QImage&) { return true; });
    ASSERT_TRUE(tab.clickRow(tile));
    ASSERT_TRUE(runUntil([&] { return tab.index(tile).data(ClashListModel::SelectedRole).toBool(); }));
    const QImage flown =
        waitFor(*viewport, [&](const QImage& now) { return changedShare(before, now) > 0.05; });
    EXPECT_GT(changedShare(before, flown), 0.05);
    save("clash-3-selected.png");

    // "Sorun değil" on the pumps' group: the summary row, the heading, and the review file.
    ASSERT_TRUE(tab.pressGroupButton(pumpsGroup));
    ASSERT_TRUE(runUntil([&] { return tab.index(QStringLiteral("clash-remaining")).isValid(); }));
    const QStringList headings = tab.keys(qv::ClashRow::Kind::dismissedHeading);
    ASSERT_EQ(headings.size(), 1);
    const QString headingText = tab.index(headings[0]).data().toString();
    EXPECT_TRUE(headingText.endsWith(QStringLiteral("(1 grup)")) ||
                headingText.endsWith(QStringLiteral("(1 group)")))
        << headingText.toStdString();
    QString review;
    QDirIterator files(qEnvironmentVariable("XDG_DATA_HOME"), {QStringLiteral("clash-review.json")},
                       QDir::Files, QDirIterator::Subdirectories);
    if (files.hasNext()) review = files.next();
    ASSERT_FALSE(review.isEmpty());
    QFile reviewFile(review);
    ASSERT_TRUE(reviewFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(reviewFile.readAll()).contains(QStringLiteral("Yangın ↔ Pompalar")));
    save("clash-4-dismissed.png");

    // A second ship opened beside the sample: the scope switch appears; the search between models runs
    // the real program and lists the result.
    QTest::mouseClick(window.findChild<QAbstractButton*>(QStringLiteral("open-model")), Qt::LeftButton);
    QDialog* dialog = nullptr;
    ASSERT_TRUE(runUntil([&] {
        dialog = findShown<QDialog>(QStringLiteral("open-model-dialog"));
        return dialog && dialog->findChild<QAbstractButton*>(QStringLiteral("library-ikinci.3dm"));
    }));
    auto* add = dialog->findChild<QCheckBox*>(QStringLiteral("open-add"));
    ASSERT_NE(add, nullptr);
    // On its box: the switch spans the dialog's width, its text does not.
    if (!add->isChecked()) QTest::mouseClick(add, Qt::LeftButton, {}, QPoint(8, add->height() / 2));
    ASSERT_TRUE(add->isChecked());
    QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("library-ikinci.3dm")),
                      Qt::LeftButton);
    const bool scopeShown = runUntil([&] { return tab.shown("clash-scope-between"); });
    save("clash-5-second-model.png");
    ASSERT_TRUE(scopeShown) << statusLine(window).toStdString();
    ASSERT_TRUE(tab.click("clash-scope-between"));
    ASSERT_TRUE(runUntil([&] { return tab.shown("cross-clash-run"); }));
    EXPECT_EQ(tab.text("cross-clash-title"), QStringLiteral("ikinci × gemi_blok_B12"));
    ASSERT_TRUE(tab.click("cross-clash-run"));
    ASSERT_TRUE(
        runUntil([&] { return tab.shown("cross-clash-summary") || tab.shown("cross-clash-error"); }, 60000));
    ASSERT_FALSE(tab.shown("cross-clash-error")) << tab.text("cross-clash-error-text").toStdString();
    EXPECT_TRUE(tab.shown("cross-clash-note"));
    EXPECT_TRUE(
        either(tab.text("cross-clash-run"), QStringLiteral("Yeniden ara"), QStringLiteral("Search again")));
    ASSERT_TRUE(runUntil([&] { return tab.rows()->rowCount() > 0; }));
    EXPECT_TRUE(tab.rows()
                    ->index(0, 0)
                    .data(ClashListModel::KeyRole)
                    .toString()
                    .startsWith(QStringLiteral("cross-clash-")));
    // The default search is kept beside the active model for the next opening.
    EXPECT_FALSE(
        QDir(secondFolder).entryList({QStringLiteral("cross-clashes-*.json")}, QDir::Files).isEmpty());
    QTest::qWait(500);
    save("clash-5-between-models.png");
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
