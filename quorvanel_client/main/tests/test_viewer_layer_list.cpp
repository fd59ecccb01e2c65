// The layer list over the viewer's real state (a scripted viewport channel underneath): its check
// boxes, taps, right clicks and part hits change the state's layer flags, focus, isolation and
// selection, and the list follows the state back.
#include <viewer_panels/layer_list.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include "main/layer_list_slot.h"
#include "viewer_fixture.h"

namespace qv::testing {
namespace {

// Each test starts from the fixture's own model with the list shown, so the row rectangles and
// clicks below map onto a laid-out view.
class ViewerLayerList : public ViewerFixture {
protected:
    void SetUp() override {
        start();
        ASSERT_TRUE(state->activeModel());
        slot = std::make_unique<LayerListSlot>(state.get(), LayerListColors{});
        // The slot rebuilds or updates its list only when the state's changed signal reaches
        // refresh; without this link the checks that wait for the list to follow the state would
        // time out.
        QObject::connect(state.get(), &ViewerScreenState::changed, slot.get(), &LayerListSlot::refresh);
        slot->resize(300, 700);
        // The window has to be exposed before controlRect can give a usable rectangle and before
        // mouse clicks reach the viewport.
        slot->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(slot.get()));
    }

    LayerList* list() const { return slot->list(); }
    QAbstractItemModel* rows() const { return list()->listView()->model(); }
    // Rows are found by their key role and not by position, because focus, search and grouping
    // change which rows exist; a key that is not listed gives -1.
    int rowOf(const QString& key) const {
        for (int row = 0; row < rows()->rowCount(); ++row)
            if (rows()->index(row, 0).data(kLayerListKeyRole).toString() == key) return row;
        return -1;
    }
    // Gives the layer's position in the package's layer vector, which is the index that
    // layerVisible, focusedLayer and layerSubtree take; a missing name gives -1.
    int layerIndex(const QString& name) const {
        const auto& layers = state->activeModel()->package()->layers();
        for (std::size_t i = 0; i < layers.size(); ++i)
            if (layers[i].name == name) return int(i);
        return -1;
    }
    // Clicks the centre of one control of a row, the check box or the row body, with the chosen
    // button; a missing row or an empty control rectangle fails the test instead of clicking an
    // arbitrary point.
    void press(const QString& key, LayerListControl control, Qt::MouseButton button = Qt::LeftButton) {
        const int row = rowOf(key);
        ASSERT_GE(row, 0) << key.toStdString();
        const QRect rect = list()->controlRect(row, control);
        ASSERT_FALSE(rect.isEmpty()) << key.toStdString();
        QTest::mouseClick(list()->listView()->viewport(), button, {}, rect.center());
    }

    std::unique_ptr<LayerListSlot> slot;
};

TEST_F(ViewerLayerList, CheckBoxTapAndRightClickSwitchFocusAndIsolateLayers) {
    const int frames = layerIndex(QStringLiteral("Postalar"));
    const int fuel = layerIndex(QStringLiteral("Yakıt"));
    ASSERT_GE(frames, 0);
    ASSERT_GE(fuel, 0);
    // The tree opens fully; the hidden fuel layer's box is empty.
    EXPECT_EQ(rows()->index(rowOf(QStringLiteral("layer-Yakıt")), 0).data(Qt::CheckStateRole).toInt(),
              Qt::Unchecked);

    press(QStringLiteral("layer-Postalar"), LayerListControl::CheckBox);
    // The flag is waited for rather than read at once, since the press reaches the state through
    // the list's handlers.
    ASSERT_TRUE(waitUntil([&] { return !state->activeModel()->layerVisible()[std::size_t(frames)]; }));
    EXPECT_EQ(rows()->index(rowOf(QStringLiteral("layer-Postalar")), 0).data(Qt::CheckStateRole).toInt(),
              Qt::Unchecked);
    // The fuel layer starts hidden, so this press turns it on.
    press(QStringLiteral("layer-Yakıt"), LayerListControl::CheckBox);
    ASSERT_TRUE(waitUntil([&] { return state->activeModel()->layerVisible()[std::size_t(fuel)]; }));

    // A plain left click on the row body focuses the layer rather than toggling it.
    press(QStringLiteral("layer-Postalar"), LayerListControl::Row);
    ASSERT_TRUE(waitUntil([&] { return state->focusedLayer() == frames; }));
    // Focused: the isolate button in place of the count, and the row highlighted.
    const QModelIndex focused = rows()->index(rowOf(QStringLiteral("layer-Postalar")), 0);
    EXPECT_EQ(focused.data(kLayerListIsolateKeyRole).toString(), QStringLiteral("layer-isolate-Postalar"));
    EXPECT_TRUE(focused.data(kLayerListHighlightRole).toBool());

    // A right click on a row isolates that layer together with every layer under it.
    press(QStringLiteral("layer-Boru"), LayerListControl::Row, Qt::RightButton);
    ASSERT_TRUE(waitUntil([&] { return state->isolatedIds().has_value(); }));
    const auto& ids = *state->isolatedIds();
    // The expected parts are the render ids of every layer in the pipe layer's subtree, as the
    // package counts them.
    const auto pipes =
        state->activeModel()->package()->renderIdsInLayers(state->layerSubtree(layerIndex("Boru")));
    EXPECT_EQ(std::size_t(ids.size()), pipes.size());
    // The state keeps ids in the scene-wide range, so each package render id is shifted by the
    // model's idBase before the lookup.
    for (const int id : pipes) EXPECT_TRUE(ids.contains(state->activeModel()->idBase() + id));
}

TEST_F(ViewerLayerList, APartFoundByNameIsSelectedAndShownSelected) {
    list()->searchField()->setText(QStringLiteral("FR44"));
    // The search result rows only settle once the list stops reading, so the hit rows are looked
    // up after that.
    ASSERT_TRUE(waitUntil([&] { return !list()->reading(); }));
    // Search results come as a heading row keyed part-search-count, with the hits directly below
    // it; the first hit is at heading + 1.
    const int heading = rowOf(QStringLiteral("part-search-count"));
    ASSERT_GE(heading, 0);
    ASSERT_GT(rows()->rowCount(), heading + 1);
    const QModelIndex hit = rows()->index(heading + 1, 0);
    const int renderId = hit.data(kLayerListRenderIdRole).toInt();
    EXPECT_TRUE(hit.data().toString().contains(QStringLiteral("FR44")))
        << hit.data().toString().toStdString();

    // The hit is pressed through its own key, so the click goes through the same row lookup as a
    // layer row.
    press(hit.data(kLayerListKeyRole).toString(), LayerListControl::Row);
    ASSERT_TRUE(
        waitUntil([&] { return state->selectedObject() && state->selectedObject()->renderId == renderId; }));
    // The row is read again by position, which shows the hit stays in place and is marked once the
    // selection comes back from the state.
    EXPECT_TRUE(rows()->index(heading + 1, 0).data(kLayerListHighlightRole).toBool());
    // The search stays while the state changes around it.
    EXPECT_EQ(list()->searchField()->text(), QStringLiteral("FR44"));
}

TEST_F(ViewerLayerList, ANewGroupingOfTheLayersGivesAFreshList) {
    list()->searchField()->setText(QStringLiteral("bor"));
    const LayerList* before = list();
    const auto package = state->activeModel()->package();
    // One user-string map per object in the package, each giving a single value under the grouping
    // key.
    std::vector<UserStrings> objects(std::size_t(package->objectCount()));
    for (std::size_t i = 0; i < objects.size(); ++i)
        objects[i] = {{QStringLiteral("Posta"), QStringLiteral("FR%1").arg(40 + i % 3)}};
    package->setGrouping(LayerGrouping::build({QStringLiteral("Posta")}, objects));
    state->activeModel()->resetLayers();
    // refresh is called directly so the rebuild is checked here, without waiting on a changed
    // signal.
    slot->refresh();
    EXPECT_NE(list(), before);
    // The rebuilt list starts with an empty search field: the earlier text is not carried over.
    EXPECT_EQ(list()->searchField()->text(), QString());
    EXPECT_EQ(rows()->rowCount(), 3);
    EXPECT_EQ(rows()->index(0, 0).data(kLayerListKeyRole).toString(), QStringLiteral("layer-FR40"));

    // Another grouping in place of that one (at the same address in the package) is new as well.
    const LayerList* grouped = list();
    // The package's grouping address is kept so the test can show that the list is rebuilt even
    // when that pointer does not change.
    const LayerGrouping* address = package->grouping();
    for (std::size_t i = 0; i < objects.size(); ++i)
        objects[i] = {{QStringLiteral("Blok"), QStringLiteral("B%1").arg(1 + i % 2)}};
    package->setGrouping(LayerGrouping::build({QStringLiteral("Blok")}, objects));
    state->activeModel()->resetLayers();
    slot->refresh();
    // With the address unchanged, the list is still replaced (the next check), so a pointer
    // comparison alone cannot be what decides the rebuild.
    ASSERT_EQ(package->grouping(), address);
    EXPECT_NE(list(), grouped);
    EXPECT_EQ(rows()->rowCount(), 2);
    EXPECT_EQ(rows()->index(1, 0).data(kLayerListKeyRole).toString(), QStringLiteral("layer-B2"));
}

}  // namespace
}  // namespace qv::testing

int main(int argc, char** argv) {
    // The QApplication must exist before any test makes a widget.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
