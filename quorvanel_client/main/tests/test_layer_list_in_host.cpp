// The real program on the generated sample, signed in: the layer list shows the sample's tree; a
// layer is opened to its parts, switched off, focused and isolated, and a part found by name is
// selected and framed. Each step is checked in the list and in the rendered picture.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>
#include <viewer_panels/layer_list_roles.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app_window.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_menu.h"
#include "in_host_main.h"

namespace {

using qv::LayerListControl;
using qv::test::changedShare;
using qv::test::kStageData;
using qv::test::runUntil;
using qv::test::statusLine;
using qv::test::waitFor;

// The program's layer list, reached by its keys and meta-object (the program holds its own copy of
// the list's code, so its objects are not cast to this test's LayerList).
class LayerListInHost {
public:
    explicit LayerListInHost(QWidget& window) : window_(window) {}

    QWidget* list() const { return window_.findChild<QWidget*>(QStringLiteral("layer-list-panel")); }
    QListView* view() const { return window_.findChild<QListView*>(QStringLiteral("layer-list")); }
    QLineEdit* searchField() const { return window_.findChild<QLineEdit*>(QStringLiteral("layer-search")); }
    QAbstractItemModel* rows() const { return view()->model(); }
    int rowOf(const QString& key) const {
        for (int row = 0; row < rows()->rowCount(); ++row)
            if (rows()->index(row, 0).data(qv::kLayerListKeyRole).toString() == key) return row;
        return -1;
    }
    QModelIndex index(const QString& key) const { return rows()->index(rowOf(key), 0); }
    // Scrolls the row into view and clicks the control, as a person would.
    bool click(const QString& key, LayerListControl control, Qt::MouseButton button = Qt::LeftButton) {
        const int row = rowOf(key);
        if (row < 0) return false;
        view()->scrollTo(rows()->index(row, 0));
        QRect rect;
        if (!QMetaObject::invokeMethod(list(), "controlRectAt", Q_RETURN_ARG(QRect, rect), Q_ARG(int, row),
                                       Q_ARG(int, int(control))) ||
            rect.isEmpty()) {
            return false;
        }
        QTest::mouseClick(view()->viewport(), button, {}, rect.center());
        return true;
    }

private:
    QWidget& window_;
};

TEST(LayerListInHost, BrowseTheTreeSwitchFocusAndIsolateALayerAndFindAPartByName) {
    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(1100, 720)))
        << window.ErrorText();
    ASSERT_TRUE(signIn.signIn(window)) << signIn.failure();
    const QRegularExpression loaded(QStringLiteral("^gemi_blok_B12\\.3dm · \\d+ (nesne|objects)"));
    ASSERT_TRUE(runUntil([&] { return loaded.match(statusLine(window)).hasMatch(); }))
        << statusLine(window).toStdString();
    // A first start opens the guide over the viewer: close it as a person would.
    ASSERT_TRUE(qv::test::closeGuideIfShown(window));
    auto* viewport = window.findChild<QWidget*>(QStringLiteral("viewport"));
    ASSERT_NE(viewport, nullptr);
    LayerListInHost layers(window);
    ASSERT_NE(layers.list(), nullptr);
    ASSERT_TRUE(layers.list()->isVisible());
    const auto save = [&](const char* name) { qv::test::saveScreenshot(window, name); };

    // The sample's tree, opened fully: roots and their sublayers with counts; the fuel layer is off.
    ASSERT_TRUE(runUntil([&] { return layers.rowOf(QStringLiteral("layer-Postalar")) >= 0; }));
    EXPECT_EQ(layers.rowOf(QStringLiteral("layer-Tekne")), 0);
    EXPECT_EQ(layers.rowOf(QStringLiteral("layer-Dış kabuk")), 1);
    EXPECT_EQ(layers.index(QStringLiteral("layer-Yakıt")).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    const int frames = layers.index(QStringLiteral("layer-Postalar")).data(qv::kLayerListCountRole).toInt();
    EXPECT_GT(frames, 0);
    const QImage start = waitFor(*viewport, [](const QImage&) { return true; });
    save("1-tree.png");

    // Opening the frames lists their parts under them.
    ASSERT_TRUE(layers.click(QStringLiteral("layer-Postalar"), LayerListControl::Toggle));
    const int firstPart = layers.rowOf(QStringLiteral("layer-Postalar")) + 1;
    EXPECT_TRUE(
        layers.rows()->index(firstPart, 0).data(qv::kLayerListKeyRole).toString().startsWith("tree-part-"));
    EXPECT_TRUE(layers.rows()->index(firstPart, 0).data().toString().startsWith(QStringLiteral("FR")));
    ASSERT_TRUE(layers.click(QStringLiteral("layer-Postalar"), LayerListControl::Toggle));

    // The outer shell switched off: the hull's skin goes from the picture.
    ASSERT_TRUE(layers.click(QStringLiteral("layer-Dış kabuk"), LayerListControl::CheckBox));
    ASSERT_TRUE(runUntil([&] {
        return layers.index(QStringLiteral("layer-Dış kabuk")).data(Qt::CheckStateRole).toInt() ==
               Qt::Unchecked;
    }));
    const QImage shellOff =
        waitFor(*viewport, [&](const QImage& now) { return changedShare(start, now) > 0.02; });
    EXPECT_GT(changedShare(start, shellOff), 0.02);
    save("2-shell-off.png");
    ASSERT_TRUE(layers.click(QStringLiteral("layer-Dış kabuk"), LayerListControl::CheckBox));

    // A tap focuses the frames: their row offers the isolate button, the picture turns to them.
    const QImage shellOn =
        waitFor(*viewport, [&](const QImage& now) { return changedShare(start, now) < 0.01; });
    ASSERT_TRUE(layers.click(QStringLiteral("layer-Postalar"), LayerListControl::Row));
    ASSERT_TRUE(runUntil([&] {
        return layers.index(QStringLiteral("layer-Postalar")).data(qv::kLayerListIsolateKeyRole).toString() ==
               QStringLiteral("layer-isolate-Postalar");
    }));
    const QImage focused =
        waitFor(*viewport, [&](const QImage& now) { return changedShare(shellOn, now) > 0.02; });
    EXPECT_GT(changedShare(shellOn, focused), 0.02);
    save("3-focused.png");

    // The isolate button shows the frames alone.
    ASSERT_TRUE(layers.click(QStringLiteral("layer-Postalar"), LayerListControl::Isolate));
    const QImage isolated =
        waitFor(*viewport, [&](const QImage& now) { return changedShare(focused, now) > 0.02; });
    EXPECT_GT(changedShare(focused, isolated), 0.02);
    save("4-isolated.png");

    // A search for a frame number finds its layer-less parts by name; a tap selects and frames one.
    QLineEdit* search = layers.searchField();
    QTest::mouseClick(search, Qt::LeftButton);
    QTest::keyClicks(search, QStringLiteral("FR44"));
    ASSERT_TRUE(runUntil([&] {
        const QString heading = layers.index(QStringLiteral("part-search-count")).data().toString();
        return heading.startsWith(QStringLiteral("Parçalar (")) ||
               heading.startsWith(QStringLiteral("Parts ("));
    }));
    const int heading = layers.rowOf(QStringLiteral("part-search-count"));
    ASSERT_GT(layers.rows()->rowCount(), heading + 1);
    for (int row = heading + 1; row < layers.rows()->rowCount(); ++row) {
        const QString name = layers.rows()->index(row, 0).data().toString();
        EXPECT_TRUE(name.contains(QStringLiteral("FR44"))) << name.toStdString();
    }
    // The frame FR44 itself, among the isolated frames, so its selection shows.
    QModelIndex hit;
    for (int row = heading + 1; row < layers.rows()->rowCount() && !hit.isValid(); ++row) {
        const QModelIndex at = layers.rows()->index(row, 0);
        if (at.data(qv::kLayerListSecondLineRole).toString() == QStringLiteral("Postalar")) hit = at;
    }
    ASSERT_TRUE(hit.isValid());
    EXPECT_TRUE(hit.data().toString().startsWith(QStringLiteral("FR44 ")))
        << hit.data().toString().toStdString();
    save("5-search.png");
    const QString hitKey = hit.data(qv::kLayerListKeyRole).toString();
    const QImage beforeHit = waitFor(*viewport, [](const QImage&) { return true; });
    ASSERT_TRUE(layers.click(hitKey, LayerListControl::Row));
    ASSERT_TRUE(runUntil([&] { return layers.index(hitKey).data(qv::kLayerListHighlightRole).toBool(); }));
    const QImage selected =
        waitFor(*viewport, [&](const QImage& now) { return changedShare(beforeHit, now) > 0.01; });
    EXPECT_GT(changedShare(beforeHit, selected), 0.01);
    save("6-selected.png");
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
