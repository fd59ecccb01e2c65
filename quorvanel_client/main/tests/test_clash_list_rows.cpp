// The clash list's content as tables: opening filter, grouping by layer pairs, the rows for dismissed
// and expanded groups, and the description line, over small packages written for each case.
#include <gtest/gtest.h>
#include <model_package/model_package.h>

#include <QTemporaryDir>

#include "main/clash_list_rows.h"
#include "package_fixture.h"

namespace qv::testing {
namespace {

// A package of `layerCount` top-level layers "L0".."Ln", each with one child layer "Ln.c", and one
// object per child layer ("P<n>"), plus one object without layer ("Serbest").
struct Ship {
    // Declared first, so it is destroyed last: the loaded package is released before QTemporaryDir
    // removes the folder the package was read from.
    QTemporaryDir dir;
    std::shared_ptr<ModelPackage> package;
    // Filled from the written files' ids in object order, so ids[i] is "P<i>" for i below
    // layerCount and ids[layerCount] is "Serbest".
    std::vector<QString> ids;  // per object

    // Layers are numbered in push order. 0..n-1 are the top-level "L<i>", and n..2n-1 are their
    // children "L<i>.c" with parent index i. Object P<i> goes on layer n+i, so with Ship(4) P2
    // sits on layer 6, "L2.c" under "L2".
    explicit Ship(int layerCount) {
        FixturePackage fixture;
        for (int i = 0; i < layerCount; ++i)
            fixture.layers.push_back({"L" + std::to_string(i), std::nullopt});
        for (int i = 0; i < layerCount; ++i) fixture.layers.push_back({"L" + std::to_string(i) + ".c", i});
        for (int i = 0; i < layerCount; ++i) {
            FixtureObject object;
            object.name = "P" + std::to_string(i);
            object.layer = layerCount + i;
            fixture.objects.push_back(object);
        }
        // Pushed last and given no layer, so its id comes right after those of the P objects.
        FixtureObject loose;
        loose.name = "Serbest";
        fixture.objects.push_back(loose);
        const PackageFiles files = buildPackageFiles(fixture);
        writePackageFiles(dir.filePath("ship"), files);
        for (const Uuid& id : files.ids) ids.push_back(QString::fromStdString(uuidText(id)));
        package = ModelPackage::load(dir.filePath("ship"));
    }
};

// Every clash is a penetration, so between tests only the shape and the two ids vary; the other
// fields keep their defaults.
Clash clashOf(const QString& first, const QString& second, ClashShape shape) {
    Clash clash;
    clash.first = first;
    clash.second = second;
    clash.shape = shape;
    clash.penetration = true;
    return clash;
}

// The table expects the opening filter on "other" only for the two mixed reports above 50 clashes.
// A report made only of "other" clashes counts as unclassified, while an empty one counts as
// classified. The expected expansion is just whether the shown count is at most 50: 30, 10 and 0
// open, while 60 and 51 stay closed.
TEST(ClashListRows, OpeningFilterAndExpansionFollowTheReportShape) {
    Ship ship(4);
    struct Case {
        const char* name;
        int other, end;
        std::optional<ClashShape> filter;
        bool classified;
        bool expanded;
    };
    const Case cases[] = {
        {"51: 30 other, 21 end", 30, 21, ClashShape::other, true, true},
        {"81: 60 other, 21 end", 60, 21, ClashShape::other, true, false},
        {"51 all other", 51, 0, std::nullopt, false, false},
        {"10 mixed", 5, 5, std::nullopt, true, true},
        {"51 all end", 0, 51, std::nullopt, true, false},
        {"empty", 0, 0, std::nullopt, true, true},
    };
    // Each case builds its own clash list against the same ship.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Clash> clashes;
        // Spread over two layer pairs so that there are group headers to expand.
        for (int i = 0; i < c.other; ++i)
            clashes.push_back(clashOf(ship.ids[i % 2], ship.ids[2], ClashShape::other));
        // End clashes take ids[3] as their second object, so one case spreads over up to four
        // layer pairs: L0.c or L1.c against L2.c or L3.c.
        for (int i = 0; i < c.end; ++i)
            clashes.push_back(clashOf(ship.ids[i % 2], ship.ids[3], ClashShape::end));
        const ClashFilterStart start = clashResetFilter(clashes);
        EXPECT_EQ(start.filter, c.filter);
        EXPECT_EQ(clashesClassified(start.shapeCounts), c.classified);
        // With a filter, the shown count is that shape's count (30 or 60 here); without one, it is
        // every clash.
        const int shown = clashShownCount(static_cast<int>(clashes.size()), start.shapeCounts, start.filter);
        EXPECT_EQ(shown, c.filter ? c.other : c.other + c.end);
        EXPECT_EQ(shown <= 50, c.expanded);
        // Both package arguments are the ship, and the filter passed on must leave only clashes of
        // the filtered shape in the groups.
        const auto groups = clashGroups(clashes, ship.package.get(), ship.package.get(), start.filter);
        int grouped = 0;
        for (const ClashGroup& group : groups) {
            grouped += static_cast<int>(group.indices.size());
            for (int index : group.indices)
                if (start.filter) EXPECT_EQ(clashes[static_cast<size_t>(index)].shape, *start.filter);
        }
        // The groups hold exactly the shown clashes, so filtered-out clashes are dropped rather
        // than grouped apart.
        EXPECT_EQ(grouped, shown);
    }
}

// Ship(62) has objects P0..P61, enough for pair partners up to 61. With 60 distinct layer pairs
// the keys are the objects' own layers. With one pair more they fall back to the top-level names,
// still one group per pair because each top-level pair differs too.
TEST(ClashListRows, GroupsByOwnLayersUpToSixtyPairsThenByTopLevel) {
    Ship ship(62);
    struct Case {
        int pairs;
        QString firstKey;
    };
    for (const Case& c : {Case{60, QStringLiteral("L0.c ↔ L1.c")}, Case{61, QStringLiteral("L0 ↔ L1")}}) {
        SCOPED_TRACE(c.pairs);
        std::vector<Clash> clashes;
        // Pair i: the object on layer i against the one on layer i+1; the first pair twice so it leads.
        clashes.push_back(clashOf(ship.ids[0], ship.ids[1], ClashShape::other));
        // Pair i joins P<i> and P<i+1>, whose own layers are L<i>.c and L<i+1>.c.
        for (int i = 0; i < c.pairs; ++i)
            clashes.push_back(clashOf(ship.ids[i], ship.ids[i + 1], ClashShape::other));
        const auto groups = clashGroups(clashes, ship.package.get(), ship.package.get(), std::nullopt);
        EXPECT_EQ(static_cast<int>(groups.size()), c.pairs);
        ASSERT_FALSE(groups.empty());
        EXPECT_EQ(groups.front().key, c.firstKey);
        // The duplicated first pair makes the only group of two, so it sorts first and holds
        // clashes 0 and 1.
        EXPECT_EQ(groups.front().indices, (std::vector<int>{0, 1}));
    }
}

// With Ship(3), ids 0..2 are P0..P2 on L0.c..L2.c, and ids[3] is the object without layer.
TEST(ClashListRows, SortsBySizeThenFirstClashAndKeepsOrderedPairsApart) {
    Ship ship(3);
    const std::vector<Clash> clashes = {
        clashOf(ship.ids[0], ship.ids[1], ClashShape::other),  // A↔B
        clashOf(ship.ids[1], ship.ids[0], ClashShape::other),  // B↔A: its own group
        clashOf(ship.ids[2], ship.ids[0], ClashShape::other),  // C↔A
        clashOf(ship.ids[2], ship.ids[0], ClashShape::other),
        // An unknown id and an object without layer both fall under "Katmansız".
        clashOf(QStringLiteral("00000000-0000-0000-0000-00000000dead"), ship.ids[3], ClashShape::other),
    };
    const auto groups = clashGroups(clashes, ship.package.get(), ship.package.get(), std::nullopt);
    // Expected order: the group of two first, then the single groups by their first clash
    // position, 0 before 1 before 4. A↔B and B↔A stay separate because the key keeps the pair's
    // order.
    const std::vector<ClashGroup> expected = {
        {QStringLiteral("L2.c ↔ L0.c"), {2, 3}},
        {QStringLiteral("L0.c ↔ L1.c"), {0}},
        {QStringLiteral("L1.c ↔ L0.c"), {1}},
        {QStringLiteral("Katmansız ↔ Katmansız"), {4}},
    };
    EXPECT_EQ(groups, expected);
    // For an id the package does not contain, the object name falls back to the id text itself.
    EXPECT_EQ(clashObjectName(ship.package.get(), clashes[4].first), clashes[4].first);
    EXPECT_EQ(clashObjectName(ship.package.get(), ship.ids[0]), QStringLiteral("P0"));
    // Without a package, every layer reads "Katmansız".
    EXPECT_EQ(clashLayerOf(nullptr, ship.ids[0], false), QStringLiteral("Katmansız"));
}

TEST(ClashListRows, SameNamedLayersUnderDifferentParentsShareOneGroup) {
    // "X" under "A" and "X" under "B": the key is the layer's own name, so their clashes form one group
    // whose positions stay ascending.
    FixturePackage fixture;
    // Layers 2 and 3 are both named "X", the first under "A" (index 0) and the second under "B"
    // (index 1).
    fixture.layers = {{"A", std::nullopt}, {"B", std::nullopt}, {"X", 0}, {"X", 1}};
    // Objects are P2 on X under A, P3 on X under B and P0 on A itself, in that order, so ids[0],
    // ids[1] and ids[2] follow the same order.
    for (int layer : {2, 3, 0}) {
        FixtureObject object;
        object.name = "P" + std::to_string(layer);
        object.layer = layer;
        fixture.objects.push_back(object);
    }
    QTemporaryDir dir;
    const PackageFiles files = buildPackageFiles(fixture);
    writePackageFiles(dir.filePath("ship"), files);
    const auto package = ModelPackage::load(dir.filePath("ship"));
    std::vector<QString> ids;
    for (const Uuid& id : files.ids) ids.push_back(QString::fromStdString(uuidText(id)));
    const std::vector<Clash> clashes = {
        clashOf(ids[0], ids[2], ClashShape::other),
        clashOf(ids[1], ids[2], ClashShape::other),
        clashOf(ids[2], ids[0], ClashShape::other),
        clashOf(ids[0], ids[2], ClashShape::other),
    };
    // Clashes 0, 1 and 3 all read X ↔ A whichever X they touch; clash 2 has the reversed order and
    // gets its own group.
    const std::vector<ClashGroup> expected = {{QStringLiteral("X ↔ A"), {0, 1, 3}},
                                              {QStringLiteral("A ↔ X"), {2}}};
    EXPECT_EQ(clashGroups(clashes, package.get(), package.get(), std::nullopt), expected);
    // Passing true asks for the top-level layer, and P3's layer X sits under B.
    EXPECT_EQ(clashLayerOf(package.get(), ids[1], true), QStringLiteral("B"));
}

// In the calls below, the second argument lists expanded group positions ({} leaves every group
// collapsed) and the fourth the dismissed group keys. Tile keys are the prefix plus the clash
// index; group keys are the prefix, "-group-" and the group's position.
TEST(ClashListRows, RowsForFlatDismissedAndCollapsedGroups) {
    const std::vector<ClashGroup> three = {
        {QStringLiteral("A ↔ B"), {0, 1}}, {QStringLiteral("B ↔ C"), {2}}, {QStringLiteral("C ↔ D"), {3}}};
    using K = ClashRow::Kind;
    // Reduces rows to kind and key, so that whole row lists compare in a single expectation.
    const auto kinds = [](const std::vector<ClashRow>& rows) {
        std::vector<std::pair<K, QString>> out;
        for (const ClashRow& row : rows) out.emplace_back(row.kind, row.key);
        return out;
    };
    // One group: flat, even when its key is stored as dismissed.
    EXPECT_EQ(kinds(clashListRows(QStringLiteral("clash"), {three[0]}, {}, {QStringLiteral("A ↔ B")}, 2)),
              (std::vector<std::pair<K, QString>>{{K::tile, "clash-0"}, {K::tile, "clash-1"}}));
    // Dismissing the second of three: summary, two open groups, heading, the dismissed group.
    const auto rows =
        clashListRows(QStringLiteral("cross-clash"), three, {0, 1, 2}, {QStringLiteral("B ↔ C")}, 4);
    // The dismissed group keeps its original keys, cross-clash-group-1 and tile cross-clash-2,
    // after moving below the heading.
    EXPECT_EQ(kinds(rows), (std::vector<std::pair<K, QString>>{{K::summary, "cross-clash-remaining"},
                                                               {K::group, "cross-clash-group-0"},
                                                               {K::tile, "cross-clash-0"},
                                                               {K::tile, "cross-clash-1"},
                                                               {K::group, "cross-clash-group-2"},
                                                               {K::tile, "cross-clash-3"},
                                                               {K::dismissedHeading, "cross-clash-dismissed"},
                                                               {K::group, "cross-clash-group-1"},
                                                               {K::tile, "cross-clash-2"}}));
    // Three clashes are left in the open groups (two plus one), and the dismissed group holds one.
    EXPECT_EQ(clashRowText(rows.front()), QStringLiteral("3 çakışmaya bakılacak · 1 sorun değil"));
    EXPECT_EQ(clashRowText(rows[6]), QStringLiteral("Sorun değil denenler (1 grup)"));
    // rows[7] is the header of the moved group, and rows[1] that of the first open one.
    EXPECT_TRUE(rows[7].dismissed);
    EXPECT_FALSE(rows[1].dismissed);
    // Collapsed groups show only their headers.
    EXPECT_EQ(kinds(clashListRows(QStringLiteral("clash"), three, {}, {}, 4)),
              (std::vector<std::pair<K, QString>>{
                  {K::group, "clash-group-0"}, {K::group, "clash-group-1"}, {K::group, "clash-group-2"}}));
}

// Penetrations read "Delip geçiyor", with a note for each shape except "other". Clearances at
// distance 0 read "Değiyor". Otherwise the distance gets one decimal (3.27 → 3.3, 4 → 4.0), the
// required value drops trailing zeros (10, 12.5, 5), and exact picks "kesin" over "mesh
// üzerinden".
TEST(ClashListRows, DescribesPenetrationsAndClearances) {
    struct Case {
        bool penetration;
        ClashShape shape;
        double distance;
        bool exact;
        double required;
        const char* text;
    };
    const Case cases[] = {
        {true, ClashShape::other, 0, false, 0, "Delip geçiyor"},
        {true, ClashShape::end, 0, false, 0, "Delip geçiyor · uç birleşimi olabilir"},
        {true, ClashShape::crossing, 0, false, 0, "Delip geçiyor · boydan geçiş olabilir"},
        {true, ClashShape::small, 0, false, 0, "Delip geçiyor · küçük parça"},
        {false, ClashShape::other, 0, false, 10, "Değiyor · istenen 10 mm"},
        {false, ClashShape::other, 3.27, false, 12.5, "3.3 mm · istenen 12.5 mm · mesh üzerinden"},
        {false, ClashShape::other, 4, true, 5, "4.0 mm · istenen 5 mm · kesin"},
    };
    for (const Case& c : cases) {
        Clash clash;
        clash.penetration = c.penetration;
        clash.shape = c.shape;
        clash.distanceMm = c.distance;
        clash.exact = c.exact;
        // The expected texts contain non-ASCII letters, hence fromUtf8.
        EXPECT_EQ(describeClash(clash, c.required), QString::fromUtf8(c.text));
    }
}

}  // namespace
}  // namespace qv::testing
