// The clash list widget on hand-made reports over written packages: the opening filter and chips,
// regrouping only on new clash lists, flat single groups, dismissing and restoring, and tile taps.
#include <gtest/gtest.h>
#include <model_package/model_package.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>

#include "main/clash_list.h"
#include "package_fixture.h"

namespace qv::testing {
namespace {

// Builds a package with `layers` layers and one object per layer, object i on layer Ki, writes it
// into a temporary folder and loads it. `dir` is declared first, so it is destroyed last, after
// `package`.
struct Ship {
    QTemporaryDir dir;
    std::shared_ptr<ModelPackage> package;
    std::vector<QString> ids;

    explicit Ship(int layers) {
        FixturePackage fixture;
        // The layer names K0, K1, … are the ones that appear in group keys such as "K0 ↔ K1".
        for (int i = 0; i < layers; ++i) fixture.layers.push_back({"K" + std::to_string(i), std::nullopt});
        for (int i = 0; i < layers; ++i) {
            FixtureObject object;
            object.name = "Parça " + std::to_string(i);
            object.layer = i;
            fixture.objects.push_back(object);
        }
        const PackageFiles files = buildPackageFiles(fixture);
        writePackageFiles(dir.filePath("ship"), files);
        // The ids keep the order of the objects, so ids[i] is the object on layer Ki.
        for (const Uuid& id : files.ids) ids.push_back(QString::fromStdString(uuidText(id)));
        package = ModelPackage::load(dir.filePath("ship"));
    }
};

// Every clash made here is a penetration; only the two object ids and the shape vary.
Clash clashOf(const QString& first, const QString& second, ClashShape shape) {
    Clash clash;
    clash.first = first;
    clash.second = second;
    clash.shape = shape;
    clash.penetration = true;
    return clash;
}

// Each test gets a four-layer ship and a fresh list, and records every select and dismiss callback
// so the test can check what the list reported.
class ClashListTest : public ::testing::Test {
protected:
    Ship ship{4};
    ClashList list;
    std::vector<Clash> selectedCalls;
    std::vector<std::pair<QString, bool>> dismissCalls;

    // Both packages are the same ship, the required clearance is a fixed 10.0 for every clash, and
    // the callbacks append to selectedCalls and dismissCalls.
    ClashListInputs inputs(std::shared_ptr<const std::vector<Clash>> clashes, QSet<QString> dismissed = {}) {
        ClashListInputs in;
        in.clashes = std::move(clashes);
        in.firstPackage = ship.package;
        in.secondPackage = ship.package;
        in.requiredClearance = [](const Clash&) { return 10.0; };
        in.onSelect = [this](const Clash& clash) { selectedCalls.push_back(clash); };
        in.dismissed = std::move(dismissed);
        in.onDismiss = [this](const QString& key, bool on) { dismissCalls.emplace_back(key, on); };
        return in;
    }

    // The keys of the model's rows in display order, which shows both the order and which tiles
    // are present.
    QStringList keys() const {
        QStringList out;
        for (int i = 0; i < list.rowModel()->rowCount(); ++i)
            out << list.rowModel()->index(i).data(ClashListModel::KeyRole).toString();
        return out;
    }

    // Each filter chip as "objectName=text", with "*" added when the chip is checked.
    QStringList chips() const {
        QStringList out;
        for (QToolButton* chip : list.findChildren<QToolButton*>())
            if (chip->objectName().startsWith(QStringLiteral("clash-filter-")))
                out << chip->objectName() + QLatin1Char('=') + chip->text() + (chip->isChecked() ? "*" : "");
        return out;
    }
};

// The report's mix of shapes decides the opening filter, the chips and whether the groups open
// expanded.
TEST_F(ClashListTest, OpensOnCandidatesWithChipsAndExpansionByReportShape) {
    struct Case {
        const char* name;
        int other, end;
        std::optional<ClashShape> filter;
        bool expanded;
        QStringList chips;
    };
    // The three cases: 30 other with 21 end opens on the candidates, expanded; 60 other with 21
    // end opens on them collapsed; 51 clashes of a single shape get no filter and no chips.
    const Case cases[] = {
        {"51: 30/21",
         30,
         21,
         ClashShape::other,
         true,
         {"clash-filter-other=Adaylar 30*", "clash-filter-end=Uç birleşimi 21", "clash-filter-all=Tümü 51"}},
        {"81: 60/21",
         60,
         21,
         ClashShape::other,
         false,
         {"clash-filter-other=Adaylar 60*", "clash-filter-end=Uç birleşimi 21", "clash-filter-all=Tümü 81"}},
        {"51 all other", 51, 0, std::nullopt, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto clashes = std::make_shared<std::vector<Clash>>();
        for (int i = 0; i < c.other; ++i)
            clashes->push_back(clashOf(ship.ids[i % 2], ship.ids[2], ClashShape::other));
        for (int i = 0; i < c.end; ++i)
            clashes->push_back(clashOf(ship.ids[0], ship.ids[3], ClashShape::end));
        list.setInputs(inputs(clashes));
        EXPECT_EQ(list.filter(), c.filter);
        EXPECT_EQ(chips(), c.chips);
        ASSERT_EQ(list.groups().size(), 2u);
        EXPECT_EQ(list.expanded().size(), c.expanded ? 2u : 0u);
        // Headers, and tiles only under expanded groups.
        EXPECT_EQ(keys().size(), c.expanded ? 2 + c.other : 2);
        EXPECT_TRUE(list.rowModel()->indexOfKey(QStringLiteral("clash-group-0")).isValid());
    }
}

// A new selection or dismissed set on the same clash vector must not regroup; a chip click or a
// new vector must.
TEST_F(ClashListTest, RegroupsOnlyForANewClashListAndChipsChangeTheFilter) {
    auto clashes = std::make_shared<std::vector<Clash>>();
    for (int i = 0; i < 30; ++i) clashes->push_back(clashOf(ship.ids[0], ship.ids[1], ClashShape::other));
    for (int i = 0; i < 21; ++i) clashes->push_back(clashOf(ship.ids[2], ship.ids[3], ClashShape::end));
    list.setInputs(inputs(clashes));
    const int runs = list.groupingRuns();
    // Same shared vector, different dismissed set and selection: the grouping count stays and the
    // filter is kept.
    ClashListInputs again = inputs(clashes, {QStringLiteral("K0 ↔ K1")});
    again.selected = 0;
    list.setInputs(again);
    EXPECT_EQ(list.groupingRuns(), runs);
    EXPECT_EQ(list.filter(), ClashShape::other);

    // The "all" chip clears the filter and regroups exactly once.
    list.findChild<QToolButton*>(QStringLiteral("clash-filter-all"))->click();
    QApplication::processEvents();
    EXPECT_EQ(list.filter(), std::nullopt);
    EXPECT_EQ(list.groupingRuns(), runs + 1);
    EXPECT_TRUE(list.findChild<QToolButton*>(QStringLiteral("clash-filter-all"))->isChecked());
    EXPECT_EQ(list.groups().size(), 2u);

    // A copy in a new shared_ptr counts as a new clash list, even with equal content: it regroups
    // and the filter goes back to the candidates.
    list.setInputs(inputs(std::make_shared<std::vector<Clash>>(*clashes)));
    EXPECT_EQ(list.groupingRuns(), runs + 2);
    EXPECT_EQ(list.filter(), ClashShape::other);
}

// With a single group there are no headers, only flat tiles, even though its key is in the
// dismissed set, and its button asks for no dismissal.
TEST_F(ClashListTest, OneGroupIsFlatEvenWhenStoredAsDismissed) {
    auto clashes = std::make_shared<std::vector<Clash>>(
        std::vector<Clash>{clashOf(ship.ids[0], ship.ids[1], ClashShape::other),
                           clashOf(ship.ids[0], ship.ids[1], ClashShape::other)});
    list.setInputs(inputs(clashes, {QStringLiteral("K0 ↔ K1")}));
    EXPECT_EQ(keys(), (QStringList{"clash-0", "clash-1"}));
    list.pressGroupButton(0);
    EXPECT_TRUE(dismissCalls.empty());
}

// Three groups: K0 ↔ K1 with three clashes, K1 ↔ K2 with two, and an id that is not in the package
// against K3, which goes under "Katmansız".
TEST_F(ClashListTest, DismissingTheSecondOfThreeGroupsAndTappingATile) {
    auto clashes = std::make_shared<std::vector<Clash>>(std::vector<Clash>{
        clashOf(ship.ids[0], ship.ids[1], ClashShape::other),
        clashOf(ship.ids[0], ship.ids[1], ClashShape::other),
        clashOf(ship.ids[0], ship.ids[1], ClashShape::other),
        clashOf(ship.ids[1], ship.ids[2], ClashShape::other),
        clashOf(ship.ids[1], ship.ids[2], ClashShape::other),
        clashOf(QStringLiteral("0000000000000000000000000000beef"), ship.ids[3], ClashShape::other)});
    list.setInputs(inputs(clashes));
    ASSERT_EQ(list.groups().size(), 3u);
    EXPECT_EQ(list.groups()[1].key, QStringLiteral("K1 ↔ K2"));
    EXPECT_EQ(list.groups()[2].key, QStringLiteral("Katmansız ↔ K3"));

    // Dismissing only reports the key with true and collapses the group; the group moves only when
    // the owner gives back a new dismissed set.
    list.pressGroupButton(1);
    ASSERT_EQ(dismissCalls.size(), 1u);
    EXPECT_EQ(dismissCalls[0], std::make_pair(QStringLiteral("K1 ↔ K2"), true));
    EXPECT_EQ(list.expanded().count(1), 0u);
    // The owner stores the key and gives the list its new set.
    list.setInputs(inputs(clashes, {QStringLiteral("K1 ↔ K2")}));
    EXPECT_EQ(keys(), (QStringList{"clash-remaining", "clash-group-0", "clash-0", "clash-1", "clash-2",
                                   "clash-group-2", "clash-5", "clash-dismissed", "clash-group-1"}));
    const QModelIndex summary = list.rowModel()->indexOfKey(QStringLiteral("clash-remaining"));
    EXPECT_EQ(summary.data().toString(), QStringLiteral("4 çakışmaya bakılacak · 2 sorun değil"));
    EXPECT_EQ(list.rowModel()->indexOfKey(QStringLiteral("clash-dismissed")).data().toString(),
              QStringLiteral("Sorun değil denenler (1 grup)"));
    EXPECT_EQ(list.rowModel()->indexOfKey(QStringLiteral("clash-group-1")).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Yeniden bakılacaklara al"));
    // The same button on the dismissed group now asks for a restore, reported as false.
    list.pressGroupButton(1);
    EXPECT_EQ(dismissCalls.back(), std::make_pair(QStringLiteral("K1 ↔ K2"), false));

    // The unknown object shows its id; a click on the tile selects that clash.
    const QModelIndex tile = list.rowModel()->indexOfKey(QStringLiteral("clash-5"));
    // An object that is not in the package shows its raw id as its name.
    EXPECT_EQ(tile.data(ClashListModel::FirstNameRole).toString(), (*clashes)[5].first);
    EXPECT_EQ(tile.data(ClashListModel::SecondNameRole).toString(), QStringLiteral("Parça 3"));
    list.resize(300, 600);
    list.show();
    QApplication::processEvents();
    const QRect rect = list.view()->visualRect(tile);
    ASSERT_TRUE(rect.isValid());
    // A press and a release at the tile's centre, sent straight to the view's viewport, must
    // select exactly that clash.
    QMouseEvent press(QEvent::MouseButtonPress, rect.center(),
                      list.view()->viewport()->mapToGlobal(rect.center()), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, rect.center(),
                        list.view()->viewport()->mapToGlobal(rect.center()), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(list.view()->viewport(), &press);
    QApplication::sendEvent(list.view()->viewport(), &release);
    ASSERT_EQ(selectedCalls.size(), 1u);
    EXPECT_EQ(selectedCalls[0], (*clashes)[5]);

    // A click on a header toggles it.
    list.activateRow(QStringLiteral("clash-group-0"));
    EXPECT_EQ(list.expanded().count(0), 0u);
    EXPECT_FALSE(list.rowModel()->indexOfKey(QStringLiteral("clash-0")).isValid());
}

// The header widget, the chips and the rows all sit in one scroll area, and the row view is sized
// to hold every row.
TEST_F(ClashListTest, HeaderChipsAndRowsScrollAsOneList) {
    // A header taller than the list: before, only the rows scrolled under it and none was in sight.
    auto* header = new QLabel(QStringLiteral("başlık"));
    header->setObjectName(QStringLiteral("tall-header"));
    header->setFixedHeight(260);
    list.addHeaderWidget(header);
    std::vector<Clash> many;
    for (int i = 0; i < 12; ++i)
        many.push_back(clashOf(ship.ids[i % 2], ship.ids[2 + i % 2], ClashShape::other));
    list.setInputs(inputs(std::make_shared<std::vector<Clash>>(many)));
    list.resize(300, 300);
    list.show();
    QApplication::processEvents();
    QScrollBar* bar = list.scrollArea()->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // The rows take their whole height: the view has nothing left to scroll of its own.
    EXPECT_EQ(list.view()->verticalScrollBar()->maximum(), 0);
    const int rowsHeight = list.view()->height();
    // Twelve tiles of at least 40 pixels each.
    EXPECT_GE(rowsHeight, 12 * 40);
    // The outer bar must reach at least the header's 260 pixels plus the rows' height, less the
    // 300-pixel viewport.
    EXPECT_GE(bar->maximum(), 260 + rowsHeight - 300);
    // Scrolled to the end, the header has gone up out of sight and the last row is in sight.
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    const QWidget* viewport = list.scrollArea()->viewport();
    // At the end of the scroll the header's bottom edge is above the viewport's top.
    EXPECT_LT(header->mapTo(viewport, QPoint(0, header->height())).y(), 0);
    const QModelIndex last = list.rowModel()->index(list.rowModel()->rowCount() - 1);
    const QRect lastRect = list.view()->visualRect(last);
    const QPoint lastBottom = list.view()->viewport()->mapTo(viewport, lastRect.bottomLeft());
    EXPECT_LE(lastBottom.y(), viewport->height());
    EXPECT_GE(lastBottom.y(), 0);

    // A short list scrolls as well (the bar is always there), with nothing to move.
    list.setInputs(inputs(std::make_shared<std::vector<Clash>>(std::vector<Clash>{many[0]})));
    header->setFixedHeight(20);
    // The content's new height reaches the scroll area one layout pass later.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 0);
}

// keyPrefix renames the filter row, its chips and the group buttons; a dismissed group's button
// becomes a restore button, the others stay dismiss buttons.
TEST_F(ClashListTest, KeysOfTheChipRowAndOfEachGroupsButton) {
    auto clashes = std::make_shared<std::vector<Clash>>(
        std::vector<Clash>{clashOf(ship.ids[0], ship.ids[1], ClashShape::other),
                           clashOf(ship.ids[1], ship.ids[2], ClashShape::end),
                           clashOf(ship.ids[2], ship.ids[3], ClashShape::other)});
    const auto buttonKey = [&](const char* row) {
        return list.rowModel()
            ->indexOfKey(QString::fromLatin1(row))
            .data(ClashListModel::ButtonKeyRole)
            .toString();
    };
    // The same checks run for both prefixes on the same list, so the second setInputs must replace
    // the names of the first.
    for (const QString prefix : {QStringLiteral("clash"), QStringLiteral("cross-clash")}) {
        SCOPED_TRACE(prefix.toStdString());
        ClashListInputs in = inputs(clashes, {QStringLiteral("K1 ↔ K2")});
        in.keyPrefix = prefix;
        list.setInputs(in);
        QWidget* row = list.findChild<QWidget*>(prefix + QStringLiteral("-filters"));
        ASSERT_NE(row, nullptr);
        EXPECT_NE(row->findChild<QToolButton*>(prefix + QStringLiteral("-filter-all")), nullptr);
        EXPECT_EQ(buttonKey((prefix + QStringLiteral("-group-0")).toLatin1()),
                  prefix + QStringLiteral("-dismiss-0"));
        EXPECT_EQ(buttonKey((prefix + QStringLiteral("-group-2")).toLatin1()),
                  prefix + QStringLiteral("-dismiss-2"));
        EXPECT_EQ(buttonKey((prefix + QStringLiteral("-group-1")).toLatin1()),
                  prefix + QStringLiteral("-restore-1"));
        // Tiles have no button.
        EXPECT_FALSE(list.rowModel()
                         ->indexOfKey(prefix + QStringLiteral("-0"))
                         .data(ClashListModel::ButtonKeyRole)
                         .isValid());
    }
}

// The three clashes are equal in every value, so only the position given in `selected` can tell
// which tile is selected.
TEST_F(ClashListTest, OfEqualClashesOnlyTheSelectedOneShowsSelected) {
    // Three clashes alike in every value: the list tells them apart by position, as the viewer does.
    auto clashes =
        std::make_shared<std::vector<Clash>>(3, clashOf(ship.ids[0], ship.ids[1], ClashShape::other));
    ClashListInputs in = inputs(clashes);
    in.selected = 1;
    list.setInputs(in);
    std::vector<bool> selected;
    for (int i = 0; i < 3; ++i)
        selected.push_back(list.rowModel()
                               ->indexOfKey(QStringLiteral("clash-%1").arg(i))
                               .data(ClashListModel::SelectedRole)
                               .toBool());
    EXPECT_EQ(selected, (std::vector<bool>{false, true, false}));
}

// SelectionLevelRole gives a tile's selection background as a level from 0 to 1, and it changes
// over time through the event loop.
TEST_F(ClashListTest, TheSelectedBackgroundFadesInAndOutOver200Ms) {
    auto clashes = std::make_shared<std::vector<Clash>>(
        std::vector<Clash>{clashOf(ship.ids[0], ship.ids[1], ClashShape::other),
                           clashOf(ship.ids[0], ship.ids[1], ClashShape::other)});
    const auto level = [&](int position) {
        return list.rowModel()
            ->indexOfKey(QStringLiteral("clash-%1").arg(position))
            .data(ClashListModel::SelectionLevelRole)
            .toDouble();
    };
    // Runs the event loop until tile `position` shows `wanted` (at most five seconds).
    const auto settle = [&](int position, double wanted) {
        QElapsedTimer clock;
        clock.start();
        // Polls in 10 ms steps for at most five seconds, so a level that never arrives fails the
        // check instead of hanging the test.
        while (clock.elapsed() < 5000 && level(position) != wanted)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    const auto select = [&](std::optional<std::size_t> position) {
        ClashListInputs in = inputs(clashes);
        in.selected = position;
        list.setInputs(in);
    };
    list.resize(300, 400);
    list.show();
    select(std::nullopt);
    EXPECT_EQ(level(0), 0.0);

    // Selected: the background starts from nothing and comes in full.
    select(0);
    // Right after selection the level is still 0: the background grows from nothing.
    EXPECT_EQ(level(0), 0.0);
    settle(0, 1.0);
    EXPECT_EQ(level(0), 1.0);

    // Another one selected: the old tile starts in full and fades out while the new one fades in.
    select(1);
    // Selecting another tile starts the old one fading out from full while the new one starts from
    // 0.
    EXPECT_EQ(level(0), 1.0);
    EXPECT_EQ(level(1), 0.0);
    settle(1, 1.0);
    EXPECT_EQ(level(0), 0.0);
    EXPECT_EQ(level(1), 1.0);

    // Deselected: the background goes as gradually as it came.
    select(std::nullopt);
    EXPECT_EQ(level(1), 1.0);
    std::vector<double> seen;
    QElapsedTimer clock;
    clock.start();
    // Records the level at each step while it falls, to check afterwards that the fade only goes
    // down.
    while (clock.elapsed() < 5000 && level(1) > 0.0) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        seen.push_back(level(1));
    }
    EXPECT_EQ(level(1), 0.0);
    // Never back up on the way down.
    EXPECT_TRUE(std::is_sorted(seen.rbegin(), seen.rend()));
}

}  // namespace
}  // namespace qv::testing

// The offscreen platform has to be set before QApplication is built, because the platform is
// chosen then; this lets the tests run without a display.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
