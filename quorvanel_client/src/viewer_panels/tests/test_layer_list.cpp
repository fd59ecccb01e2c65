// The layer list widget under the offscreen platform: its controls driven with the mouse and the
// keyboard, the part search's background read with stale results dropped, and failed reads that are
// not repeated for the same query.
#include <gtest/gtest.h>
#include <l10n/app_locale.h>
#include <viewer_panels/layer_list.h>
#include <viewer_panels/part_names.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <future>
#include <mutex>

#include "layer_packages.h"

namespace qv::testing {
namespace {

// What the list asked the viewer to do, in order.
struct Recorder {
    // Each call is recorded as one string, so a single EXPECT_EQ checks both the order and the
    // arguments.
    std::vector<std::string> calls;
    // The lambdas capture this, so the Recorder must outlive the list holding them. The fixture
    // declares recorder before list, so the list is destroyed first.
    LayerListActions actions() {
        LayerListActions actions;
        actions.setLayerVisible = [this](int layer, bool shown) {
            calls.push_back("visible " + std::to_string(layer) + (shown ? " on" : " off"));
        };
        actions.focusLayer = [this](int layer) { calls.push_back("focus " + std::to_string(layer)); };
        actions.isolateLayer = [this](int layer) { calls.push_back("isolate " + std::to_string(layer)); };
        actions.selectPart = [this](int renderId) { calls.push_back("select " + std::to_string(renderId)); };
        return actions;
    }
};

class LayerListTest : public ::testing::Test {
protected:
    LayerListTest() {
        // The fixture's layers are Tekne (0) and Dikiş (3) as roots, with FR44 (1) and FR45 (2)
        // under Tekne. Parts 1 to 3 sit on FR44, part 4 on FR45 carries Poz = P-7, and part 5 on
        // Dikiş has no mesh.
        std::vector<TestPart> parts = partsOn(1, 3, "FR44 Levha ");
        parts.push_back({"FR45 Levha", 2, true, std::nullopt, {{"Poz", "P-7"}}});
        parts.push_back({"Kaynak", 3, false});
        // The package lives inside the temporary directory, so it is removed with the fixture.
        folder = temp.filePath(QStringLiteral("ship"));
        package = writeLayerPackage(
            folder, {{"Tekne", std::nullopt}, {"FR44", 0}, {"FR45", 0}, {"Dikiş", std::nullopt}}, parts);
        list = std::make_unique<LayerList>(recorder.actions());
        list->resize(300, 600);
        list->show();
        // Waiting for exposure means later clicks land on laid-out rows.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }

    LayerListInputs inputs() const {
        LayerListInputs in;
        in.package = package;
        in.nameAttribute = package->nameAttribute();
        // FR45 (index 2) starts hidden. Its checkbox therefore asks for "visible 2 on", while
        // FR44's asks for "visible 1 off".
        in.layerShown = {true, true, false, true};
        in.packageFolder = folder;
        return in;
    }

    QListView* view() const { return list->listView(); }
    QAbstractItemModel* rows() const { return view()->model(); }
    // The first row with a key.
    int rowOf(const QString& key) const {
        for (int row = 0; row < rows()->rowCount(); ++row) {
            if (rows()->index(row, 0).data(kLayerListKeyRole).toString() == key) return row;
        }
        return -1;
    }
    QStringList keys() const {
        QStringList keys;
        for (int row = 0; row < rows()->rowCount(); ++row)
            keys << rows()->index(row, 0).data(kLayerListKeyRole).toString();
        return keys;
    }
    // Clicks the centre of the control's rectangle inside the viewport. A failed ASSERT here
    // returns only from this helper, not from the test.
    void press(const QString& key, LayerListControl control, Qt::MouseButton button = Qt::LeftButton) {
        const int row = rowOf(key);
        ASSERT_GE(row, 0) << key.toStdString();
        const QRect rect = list->controlRect(row, control);
        ASSERT_FALSE(rect.isEmpty()) << key.toStdString();
        QTest::mouseClick(view()->viewport(), button, {}, rect.center());
    }
    // Clears the field first, then sends each character as a key press, as typing would.
    void type(const QString& text) {
        list->searchField()->clear();
        QTest::keyClicks(list->searchField(), text);
    }
    // Reads the display text of the heading row above the part hits.
    QString heading() const {
        return rows()->index(rowOf(QStringLiteral("part-search-count")), 0).data().toString();
    }

    QTemporaryDir temp;
    QString folder;
    std::shared_ptr<ModelPackage> package;
    Recorder recorder;
    std::unique_ptr<LayerList> list;
};

TEST_F(LayerListTest, TheControlsOfARowLandInTheViewerOperations) {
    // With four layers and nothing focused, the whole tree is open and lists every layer.
    list->setInputs(inputs());
    EXPECT_EQ(keys(), (QStringList{"layer-Tekne", "layer-FR44", "layer-FR45", "layer-Dikiş"}));

    // Traced in order: FR44 checkbox gives "visible 1 off", FR45 checkbox gives "visible 2 on", a
    // tap on FR44 gives "focus 1", and a right click on Tekne gives "isolate 0".
    press(QStringLiteral("layer-FR44"), LayerListControl::CheckBox);
    press(QStringLiteral("layer-FR45"), LayerListControl::CheckBox);
    press(QStringLiteral("layer-FR44"), LayerListControl::Row);
    press(QStringLiteral("layer-Tekne"), LayerListControl::Row, Qt::RightButton);
    // Dikiş has no meshed part: a right click does not isolate it, a tap still focuses it.
    press(QStringLiteral("layer-Dikiş"), LayerListControl::Row, Qt::RightButton);
    press(QStringLiteral("layer-Dikiş"), LayerListControl::Row);
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"visible 1 off", "visible 2 on", "focus 1", "isolate 0", "focus 3"}));

    // The focused layer trades its count for the isolate button.
    recorder.calls.clear();
    auto focused = inputs();
    // Focuses FR44, layer 1.
    focused.focusedLayer = 1;
    list->setInputs(focused);
    const QModelIndex fr44 = rows()->index(rowOf(QStringLiteral("layer-FR44")), 0);
    EXPECT_EQ(fr44.data(kLayerListIsolateKeyRole).toString(), QStringLiteral("layer-isolate-FR44"));
    EXPECT_FALSE(fr44.data(kLayerListCountKeyRole).isValid());
    EXPECT_TRUE(fr44.data(kLayerListHighlightRole).toBool());
    press(QStringLiteral("layer-FR44"), LayerListControl::Isolate);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"isolate 1"}));

    // Opening FR44 lists its parts; a tap on one selects it.
    recorder.calls.clear();
    // Toggle opens FR44's part list, adding its three meshed parts right under it, keyed by render
    // id.
    press(QStringLiteral("layer-FR44"), LayerListControl::Toggle);
    EXPECT_EQ(keys(), (QStringList{"layer-Tekne", "layer-FR44", "tree-part-1", "tree-part-2", "tree-part-3",
                                   "layer-FR45", "layer-Dikiş"}));
    press(QStringLiteral("tree-part-2"), LayerListControl::Row);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"select 2"}));
    // A second toggle closes the list again.
    press(QStringLiteral("layer-FR44"), LayerListControl::Toggle);
    EXPECT_EQ(rowOf(QStringLiteral("tree-part-1")), -1);
}

TEST_F(LayerListTest, ALongPressIsolatesAndIsNoTap) {
    list->setInputs(inputs());
    const QPoint at = list->controlRect(rowOf(QStringLiteral("layer-FR45")), LayerListControl::Row).center();
    // Holding 150 ms past kLongPressMs yields "isolate 2", and the release that follows adds no
    // tap.
    QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, at);
    QTest::qWait(LayerList::kLongPressMs + 150);
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, at);
    // Released early: a tap.
    QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, at);
    QTest::qWait(100);
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"isolate 2", "focus 2"}));
}

TEST_F(LayerListTest, ASearchFindsLayersAndThenPartsReadInTheBackground) {
    list->setInputs(inputs());
    auto* clear = list->findChild<QToolButton*>(QStringLiteral("layer-search-clear"));
    auto* count = list->findChild<QLabel*>(QStringLiteral("layer-search-count"));
    ASSERT_TRUE(clear && count);
    EXPECT_FALSE(clear->isVisible());
    EXPECT_FALSE(count->isVisible());

    // "fr44" matches only FR44; Tekne is listed above it as its ancestor.
    type(QStringLiteral("fr44"));
    EXPECT_TRUE(clear->isVisible());
    EXPECT_EQ(count->text(), QStringLiteral("1 katman bulundu"));
    // The heading row already stands after the layer rows while the part names are still being
    // read.
    EXPECT_EQ(keys().mid(0, 3), (QStringList{"layer-Tekne", "layer-FR44", "part-search-count"}));
    // qWaitFor spins the event loop until the background result is delivered, and gives up after
    // its default timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->reading(); }));
    // The three "FR44 Levha" parts match, while part 4's "FR45 Levha" does not.
    EXPECT_EQ(heading(), QStringLiteral("Parçalar (3)"));
    EXPECT_EQ(keys().mid(2), (QStringList{"part-search-count", "part-1", "part-2", "part-3"}));
    press(QStringLiteral("part-3"), LayerListControl::Row);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"select 3"}));

    // The new query matches no layer and no part, and the stored names are searched again without
    // waiting.
    type(QStringLiteral("yok"));
    EXPECT_EQ(count->text(), QStringLiteral("Eşleşen katman yok"));
    EXPECT_EQ(heading(), QStringLiteral("Eşleşen parça yok"));

    // Enter only gives the focus back; the clear button empties the field and shows the tree.
    list->searchField()->setFocus();
    // Return only drops the focus and leaves the query in place.
    QTest::keyClick(list->searchField(), Qt::Key_Return);
    EXPECT_FALSE(list->searchField()->hasFocus());
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(list->searchField()->text(), QString());
    EXPECT_FALSE(clear->isVisible());
    EXPECT_FALSE(count->isVisible());
    // After clearing, the four layer rows of the open tree return.
    EXPECT_EQ(keys().size(), 4);
}

TEST_F(LayerListTest, ANameAttributeChangeWhileSearchingReadsTheNamesAgain) {
    // The real read, held back after the first until released, so the wait in between shows.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> reads{0};
    // Counts every read and blocks only reads that carry an attribute. The first read without one
    // finishes at once, and the second waits for release.
    list->setPartNameReader([&reads, released](const QString& path,
                                               const std::vector<ModelPackage::LineRange>& ranges,
                                               const std::optional<QString>& attribute) {
        ++reads;
        if (attribute) released.wait();
        return readPartNames(path, ranges, attribute);
    });
    list->setInputs(inputs());
    list->searchField()->setText(QStringLiteral("p-7"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->reading(); }));
    // Without a name attribute, "p-7" appears in no part name.
    EXPECT_EQ(heading(), QStringLiteral("Eşleşen parça yok"));

    package->setNameAttribute(QStringLiteral("Poz"));
    list->setInputs(inputs());
    // While the blocked read runs, the heading shows the searching text.
    EXPECT_EQ(heading(), QStringLiteral("Parçalar aranıyor…"));
    EXPECT_TRUE(list->reading());
    release.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->reading(); }));
    EXPECT_EQ(reads.load(), 2);
    EXPECT_EQ(heading(), QStringLiteral("Parçalar (1)"));
    // Part 4's Poz value P-7 matches, and its hit sits right below the heading.
    EXPECT_EQ(rowOf(QStringLiteral("part-4")), rowOf(QStringLiteral("part-search-count")) + 1);
}

TEST_F(LayerListTest, AResultForAnOlderNameAttributeIsDropped) {
    // The read without attribute waits until released; every read returns texts naming the attribute
    // it was for.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> reads{0};
    list->setPartNameReader([&reads, released](const QString&,
                                               const std::vector<ModelPackage::LineRange>& ranges,
                                               const std::optional<QString>& attribute) {
        ++reads;
        // Here the read without an attribute blocks, so the first read is still running when the
        // attribute change starts a second read, which finishes first.
        if (!attribute) released.wait();
        // Every object's text names the attribute its read was for: "anahtar yok" without one,
        // "anahtar poz" with poz.
        return std::vector<SearchFolded>(
            ranges.size(), SearchFolded::of(QStringLiteral("anahtar ") + attribute.value_or(QStringLiteral("yok"))));
    });
    list->setInputs(inputs());
    type(QStringLiteral("anahtar"));
    EXPECT_TRUE(list->reading());
    package->setNameAttribute(QStringLiteral("poz"));
    list->setInputs(inputs());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->reading(); }));
    EXPECT_EQ(reads.load(), 2);
    // All five objects, including the unmeshed one, match "anahtar" in the poz read's texts.
    EXPECT_EQ(heading(), QStringLiteral("Parçalar (5)"));
    // The older read ends now; nothing it returns reaches the list.
    release.set_value();
    // Gives the older read's queued delivery time to run.
    QTest::qWait(200);
    // Only the older read's texts contain "anahtar yok", so finding nothing shows that they were
    // dropped.
    type(QStringLiteral("anahtar yok"));
    EXPECT_EQ(heading(), QStringLiteral("Eşleşen parça yok"));
    type(QStringLiteral("anahtar poz"));
    EXPECT_EQ(heading(), QStringLiteral("Parçalar (5)"));
    // Changing the query reuses the stored names and starts no read.
    EXPECT_EQ(reads.load(), 2);
}

TEST_F(LayerListTest, AResultArrivingAfterTheListIsGoneIsDropped) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> done{false};
    list->setPartNameReader([released, &done](const QString&,
                                              const std::vector<ModelPackage::LineRange>& ranges,
                                              const std::optional<QString>&) {
        released.wait();
        done = true;
        return std::vector<SearchFolded>(ranges.size(), SearchFolded::of(QStringLiteral("fr44")));
    });
    list->setInputs(inputs());
    type(QStringLiteral("fr44"));
    ASSERT_TRUE(list->reading());
    // The list is destroyed while the reader is still blocked.
    list.reset();
    release.set_value();
    // Waits for the reader to return; the wait that follows gives the queued delivery time to run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }));
    QTest::qWait(100);  // the result's delivery runs here, into a list that no longer exists
}

TEST_F(LayerListTest, AnUnreadablePartFileIsReadOnceUntilTheQueryChanges) {
    std::atomic<int> reads{0};
    list->setPartNameReader([&reads](const QString& path, const std::vector<ModelPackage::LineRange>& ranges,
                                     const std::optional<QString>& attribute) {
        ++reads;
        return readPartNames(path, ranges, attribute);
    });
    // With objects.jsonl gone, readPartNames cannot read the names.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/objects.jsonl")));
    list->setInputs(inputs());
    list->searchField()->setText(QStringLiteral("fr44"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->reading(); }));
    // Rebuilds with the same query (the viewer's changes, the failure's own rebuild) start nothing.
    for (int focus = 0; focus < 3; ++focus) {
        auto changed = inputs();
        changed.focusedLayer = focus;
        list->setInputs(changed);
        QTest::qWait(50);
    }
    EXPECT_EQ(reads.load(), 1);
    EXPECT_FALSE(list->reading());
    // After the failure, no read is running, yet the heading still shows the searching text.
    EXPECT_EQ(heading(), QStringLiteral("Parçalar aranıyor…"));
    // The layer search works meanwhile.
    EXPECT_EQ(rowOf(QStringLiteral("layer-FR44")), 1);

    // A trailing space trims back to "fr44", so no new read starts.
    QTest::keyClicks(list->searchField(), QStringLiteral(" "));  // the same query once trimmed
    QTest::qWait(50);
    EXPECT_EQ(reads.load(), 1);
    // A different query does read again, and fails again.
    list->searchField()->setText(QStringLiteral("fr45"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->reading(); }));
    EXPECT_EQ(reads.load(), 2);
    // Another package reads again for the query it starts with.
    list->setInputs({});
    list->setInputs(inputs());
    list->searchField()->setText(QStringLiteral("fr45"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->reading(); }));
    EXPECT_EQ(reads.load(), 3);
}

TEST_F(LayerListTest, ADamagedRecordLeavesTheOtherPartsFindableAtTheirRenderIds) {
    // Breaks object index 1, the part with render id 2.
    damageLine(folder, *package, 1);
    list->setInputs(inputs());
    type(QStringLiteral("levha"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->reading(); }));
    EXPECT_EQ(heading(), QStringLiteral("Parçalar (3)"));
    // "levha" would match parts 1 to 4; part 2 is lost, and parts 3 and 4 keep their own render
    // ids.
    EXPECT_EQ(keys().mid(rowOf(QStringLiteral("part-search-count")) + 1),
              (QStringList{"part-1", "part-3", "part-4"}));
}

TEST_F(LayerListTest, AnotherPackageOrGroupingStartsAfreshAndALowListShowsNothing) {
    list->setInputs(inputs());
    press(QStringLiteral("layer-FR44"), LayerListControl::Toggle);
    // An opened layer and a query are in place, so the grouping below has both to discard.
    type(QStringLiteral("fr"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->reading(); }));

    // A grouping replaces the layers: the search is cleared and the new tree shows.
    std::vector<UserStrings> objects(std::size_t(package->objectCount()));
    objects[3] = {{QStringLiteral("Blok"), QStringLiteral("B12")}};
    package->setGrouping(LayerGrouping::build({QStringLiteral("Blok")}, objects));
    auto grouped = inputs();
    // layerShown is sized to the grouping's two layers.
    grouped.layerShown = std::vector<bool>(package->layers().size(), true);
    list->setInputs(grouped);
    EXPECT_EQ(list->searchField()->text(), QString());
    EXPECT_EQ(keys(), (QStringList{"layer-B12", "layer-Belirtilmemiş"}));
    // The grouping's layer for parts without a value is the app's word: translated where shown.
    const QModelIndex unspecified = list->listView()->model()->index(1, 0);
    EXPECT_EQ(unspecified.data().toString(), QStringLiteral("Belirtilmemiş"));
    // Switching the language changes the unspecified layer's text on the next read without new
    // inputs, while B12 stays as stored.
    AppLocale::instance().setLanguage(AppLanguage::en);
    EXPECT_EQ(unspecified.data().toString(), QStringLiteral("Unspecified"));
    EXPECT_EQ(list->listView()->model()->index(0, 0).data().toString(), QStringLiteral("B12"));
    // The locale is process-wide, so Turkish is restored for the tests that follow.
    AppLocale::instance().setLanguage(AppLanguage::tr);

    // At a height of 60 the list view is hidden; at 64 it shows.
    list->resize(300, 60);
    EXPECT_FALSE(list->listView()->isVisible());
    list->resize(300, 64);
    EXPECT_TRUE(list->listView()->isVisible());
}

}  // namespace
}  // namespace qv::testing

int main(int argc, char** argv) {
    // The QApplication is created before any test makes widgets and lives for the whole run.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
