// The layer list's rows: the tree with its opened layers and part lists, the search with its
// ancestors and part hits, and what each layer row offers (count, toggle, isolate), on packages
// written by the ship generator's package writer.
#include <gtest/gtest.h>
#include <l10n/app_locale.h>
#include <l10n/search_fold.h>
#include <viewer_panels/layer_order.h>
#include <viewer_panels/part_names.h>

#include <QDir>
#include <QTemporaryDir>

#include "layer_list_state.h"
#include "layer_packages.h"
#include "layer_rows_model.h"

namespace qv::testing {
namespace {

// "name/depth" for a layer, "#id/depth" for a part, "+N/depth" for a more row, "[heading]", "h#id".
std::string describe(const LayerListState& state, const LayerRows& rows) {
    // Tokens are joined by single spaces; for example, an opened layer with two parts reads
    // "Blok/0 #1/1 #2/1".
    std::string text;
    for (const LayerRow& row : rows.rows) {
        if (!text.empty()) text += ' ';
        switch (row.kind) {
            case LayerRow::Kind::Layer:
                text += state.layer(row.layer).name.toStdString() + '/' + std::to_string(row.depth);
                break;
            case LayerRow::Kind::Part:
                text += '#' + std::to_string(row.renderId) + '/' + std::to_string(row.depth);
                break;
            case LayerRow::Kind::More:
                text += '+' + std::to_string(row.more) + '/' + std::to_string(row.depth);
                break;
            case LayerRow::Kind::Heading:
                text += "[heading]";
                break;
            case LayerRow::Kind::Hit:
                text += "h#" + std::to_string(row.renderId);
                break;
        }
    }
    return text;
}

class LayerRowsTest : public ::testing::Test {
protected:
    std::shared_ptr<ModelPackage> write(const std::vector<TestLayer>& layers,
                                        const std::vector<TestPart>& parts) {
        // Each call writes to a fresh folder (p1, p2, …), so packages in one test do not overwrite
        // each other.
        return writeLayerPackage(temp.filePath(QStringLiteral("p%1").arg(++packages)), layers, parts);
    }
    void readNames(LayerListState& state) {
        const auto& package = state.package();
        // Reads the names synchronously with the same readPartNames the widget runs in the
        // background.
        state.setPartNames(
            readPartNames(QDir(package->folderPath()).filePath(QStringLiteral("objects.jsonl")),
                          package->objectLineRanges(), package->nameAttribute()));
    }

    QTemporaryDir temp;
    int packages = 0;
};

// `roots` root layers "K1".."Kn", then `children` children spread over them in turn, one part each.
std::pair<std::vector<TestLayer>, std::vector<TestPart>> tree(int roots, int children) {
    std::vector<TestLayer> layers;
    std::vector<TestPart> parts;
    // For example, tree(2, 3) gives K1 and K2, puts A1 and A3 under K1 and A2 under K2, and places
    // one part on each of the five layers.
    for (int i = 0; i < roots; ++i) layers.push_back({"K" + std::to_string(i + 1), std::nullopt});
    for (int i = 0; i < children; ++i)
        layers.push_back({"A" + std::to_string(i + 1), std::size_t(i % roots)});
    for (std::size_t i = 0; i < layers.size(); ++i) parts.push_back({"Parça", i});
    return {layers, parts};
}

TEST_F(LayerRowsTest, UpTo60LayersOpenFullyAndMoreShowOnlyTheRoots) {
    const struct {
        const char* name;
        int roots, children;
        std::size_t rows;
        bool allExpanded;
    } cases[] = {
        {"60 layers", 10, 50, 60, true},
        {"61 layers", 10, 51, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [layers, parts] = tree(c.roots, c.children);
        LayerListState state;
        state.index(write(layers, parts));
        const LayerRows rows = state.rows({});
        EXPECT_FALSE(rows.search);
        ASSERT_EQ(rows.rows.size(), c.rows);
        for (const LayerRow& row : rows.rows) EXPECT_EQ(row.kind, LayerRow::Kind::Layer);
        // Open: every root shows its children right under it, and no part list is open.
        EXPECT_EQ(state.expanded(0), c.allExpanded);
        if (c.allExpanded && c.children > 0) {
            // With 10 roots, K1 takes children 1, 11, 21, 31 and so on, because child i goes to
            // root i % 10.
            EXPECT_EQ(describe(state, rows).substr(0, 25), "K1/0 A1/1 A11/1 A21/1 A31");
        }
    }
}

TEST_F(LayerRowsTest, AnOpenedLayerLists200PartsThenTheRestAsOneMoreRow) {
    LayerListState state;
    state.index(write({{"Güverte", std::nullopt}}, partsOn(0, 250)));
    EXPECT_EQ(describe(state, state.rows({})), "Güverte/0");

    // Opening the layer with 250 parts gives 1 layer row, 200 part rows and 1 more row for the
    // remaining 50.
    state.toggle(0);
    const LayerRows rows = state.rows({});
    ASSERT_EQ(rows.rows.size(), 202u);
    for (int i = 1; i <= 200; ++i) {
        // Render ids 1 to 200 follow in order at depth 1.
        EXPECT_EQ(rows.rows[std::size_t(i)], (LayerRow{LayerRow::Kind::Part, 0, i, 1, 0}));
    }
    EXPECT_EQ(rows.rows.back(), (LayerRow{LayerRow::Kind::More, 0, 0, 1, 50}));
    LayerRowsModel model(&state);
    LayerListInputs inputs;
    model.setContent(rows, &inputs);
    EXPECT_EQ(model.index(201).data().toString(), QStringLiteral("ve 50 parça daha (aramayla bulunur)"));
    EXPECT_EQ(model.index(1).data(kLayerListKeyRole).toString(), QStringLiteral("tree-part-1"));
    EXPECT_EQ(model.index(1).data().toString(), QStringLiteral("Parça 1"));

    state.toggle(0);
    EXPECT_EQ(describe(state, state.rows({})), "Güverte/0");
}

TEST_F(LayerRowsTest, AnOpenedLayerShowsItsSublayersBeforeItsOwnParts) {
    // Part 3 has no mesh: it is not listed under its layer.
    LayerListState state;
    // Parts a, b and unmeshed c sit on Blok; d sits on Panel. Render ids run 1 to 4 in that order.
    state.index(
        write({{"Blok", std::nullopt}, {"Panel", 0}}, {{"a", 0}, {"b", 0}, {"c", 0, false}, {"d", 1}}));
    // Opened by the indexing: sublayers only.
    EXPECT_EQ(describe(state, state.rows({})), "Blok/0 Panel/1");
    state.toggle(0);  // open → closed (both sets)
    EXPECT_EQ(describe(state, state.rows({})), "Blok/0");
    state.toggle(0);  // closed → sublayers and parts
    EXPECT_EQ(describe(state, state.rows({})), "Blok/0 Panel/1 #1/1 #2/1");
    // Opening Panel puts its part #4 at depth 2 right under it, before Blok's own parts.
    state.toggle(1);
    EXPECT_EQ(describe(state, state.rows({})), "Blok/0 Panel/1 #4/2 #1/1 #2/1");
}

TEST_F(LayerRowsTest, ASearchShowsMatchesWithTheirAncestorsAndCountsOnlyMatches) {
    LayerListState state;
    // Postalar is under Tekne, the two FR layers are under Postalar, and Balast is under Boru. The
    // single part sits on FR44 İskele.
    state.index(write({{"Tekne", std::nullopt},
                       {"Postalar", 0},
                       {"FR44 İskele", 1},
                       {"FR45 Sancak", 1},
                       {"Işıklar", std::nullopt},
                       {"Boru", std::nullopt},
                       {"Balast", 5}},
                      partsOn(2, 1)));
    const struct {
        const char* query;
        const char* rows;
        int matching;
    } cases[] = {
        {"fr44", "Tekne/0 Postalar/1 FR44 İskele/2 [heading]", 1},
        {"FR4", "Tekne/0 Postalar/1 FR44 İskele/2 FR45 Sancak/2 [heading]", 2},
        // A match shows its ancestors, not its descendants.
        {"TEKNE", "Tekne/0 [heading]", 1},
        {"a", "Tekne/0 Postalar/1 FR45 Sancak/2 Işıklar/0 Boru/0 Balast/1 [heading]", 4},
        // Dotted and dotless capitals stay apart.
        {"İSKELE", "Tekne/0 Postalar/1 FR44 İskele/2 [heading]", 1},
        {"ISKELE", "[heading]", 0},
        {"IŞIK", "Işıklar/0 [heading]", 1},
        {"İŞIK", "[heading]", 0},
        {"yok", "[heading]", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const LayerRows rows = state.rows(SearchFolded::of(QString::fromUtf8(c.query)));
        EXPECT_TRUE(rows.search);
        EXPECT_EQ(describe(state, rows), c.rows);
        EXPECT_EQ(rows.matchingLayers, c.matching);
        // No part names have been read yet in any case.
        EXPECT_TRUE(rows.partNamesAbsent);
    }
}

// In English a capital I is also the plain "i": "GRID" and "grid" find the same layers and parts.
// The Turkish screen keeps "I" as "ı".
TEST_F(LayerRowsTest, CapitalIFindsLayersAndPartsInTheLanguageItBelongsTo) {
    LayerListState state;
    auto parts = partsOn(0, 2, "GRID PLATE ");
    for (const TestPart& part : partsOn(2, 3, "Izgara sacı ")) parts.push_back(part);
    state.index(write({{"GRID", std::nullopt}, {"Floor grid", std::nullopt}, {"Zemin ızgarası", std::nullopt}},
                      parts));
    // Names are read once; only the folding language changes per case.
    readNames(state);
    const struct {
        const char* query;
        bool english;
        const char* layers;
        int hits;
    } cases[] = {
        {"GRID", true, "GRID/0 Floor grid/0", 2},
        {"grid", true, "GRID/0 Floor grid/0", 2},
        {"Grid", true, "GRID/0 Floor grid/0", 2},
        {"IZGARA", false, "Zemin ızgarası/0", 3},
        {"ızgara", false, "Zemin ızgarası/0", 3},
        {"GRID", false, "GRID/0", 2},
        {"grid", false, "Floor grid/0", 0},
        {"izgara", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.query) + (c.english ? " (en)" : " (tr)"));
        AppLocale::instance().setLanguage(c.english ? AppLanguage::en : AppLanguage::tr);
        const LayerRows rows = state.rows(SearchFolded::of(QString::fromUtf8(c.query)));
        // Turkish is restored before the expectations run, so a failing case cannot leave English
        // in place for the next one.
        AppLocale::instance().setLanguage(AppLanguage::tr);
        // The layer rows come before the heading of the part hits.
        const std::string all = describe(state, rows);
        const std::string layers = all.substr(0, all.find("[heading]"));
        // The layer part ends with a space before the heading, and is empty when no layer matches.
        EXPECT_EQ(layers, c.layers[0] ? std::string(c.layers) + ' ' : std::string());
        EXPECT_EQ(rows.hitCount, c.hits);
    }
}

TEST_F(LayerRowsTest, PartHitsKeepTheFirst300AndCountAll) {
    // Render ids 1 to 450 are Levha parts on Sac, and ids 451 to 500 are Boru parts on Boru.
    auto parts = partsOn(0, 450, "Levha ");
    for (int i = 1; i <= 50; ++i) parts.push_back({"Boru " + std::to_string(i), 1});
    LayerListState state;
    state.index(write({{"Sac", std::nullopt}, {"Boru", std::nullopt}}, parts));
    LayerRowsModel model(&state);
    LayerListInputs inputs;

    // Before names are read, the search lists only the heading, which shows the searching text.
    const LayerRows unread = state.rows(SearchFolded::of(QStringLiteral("levha")));
    model.setContent(unread, &inputs);
    EXPECT_EQ(model.headingText(), QStringLiteral("Parçalar aranıyor…"));
    EXPECT_EQ(describe(state, unread), "[heading]");

    readNames(state);
    const struct {
        const char* query;
        int hits;
        const char* heading;
        int firstHit;
    } cases[] = {
        {"LEVHA", 450, "Parçalar (450; ilk 300 gösteriliyor)", 1},
        {"boru 4", 11, "Parçalar (11)", 454},
        {"boru", 50, "Parçalar (50)", 451},
        {"levha 450", 1, "Parçalar (1)", 450},
        {"perde", 0, "Eşleşen parça yok", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const LayerRows rows = state.rows(SearchFolded::of(QString::fromUtf8(c.query)));
        model.setContent(rows, &inputs);
        EXPECT_FALSE(rows.partNamesAbsent);
        EXPECT_EQ(rows.hitCount, c.hits);
        EXPECT_EQ(model.headingText(), QString::fromUtf8(c.heading));
        const int layerRows = rows.matchingLayers;
        // Rows are the layer rows, then the heading, then at most 300 hits; for "LEVHA" that is 0
        // + 1 + 300.
        ASSERT_EQ(int(rows.rows.size()), layerRows + 1 + std::min(c.hits, 300));
        EXPECT_EQ(model.index(layerRows).data(kLayerListKeyRole).toString(),
                  QStringLiteral("part-search-count"));
        if (c.hits > 0) {
            const QModelIndex first = model.index(layerRows + 1);
            EXPECT_EQ(first.data(kLayerListKeyRole).toString(), QStringLiteral("part-%1").arg(c.firstHit));
            // A hit names its part and, below, its layer.
            EXPECT_EQ(first.data(kLayerListSecondLineRole).toString(),
                      c.firstHit > 450 ? QStringLiteral("Boru") : QStringLiteral("Sac"));
        }
    }
    // The kept hits are the first 300 in object order.
    const LayerRows many = state.rows(SearchFolded::of(QStringLiteral("levha")));
    // The last kept hit is render id 300, which has no layer and depth 0.
    EXPECT_EQ(many.rows.back(), (LayerRow{LayerRow::Kind::Hit, -1, 300, 0, 0}));
}

TEST_F(LayerRowsTest, ALayerRowOffersCountToggleAndIsolateOnlyWhereMeshedPartsAre) {
    // Kaporta holds only the unmeshed part; Boş nothing; Döngü1 and Döngü2 are each other's parent.
    LayerListState state;
    // Kaporta (1) is under Tekne (0). Perde (2) holds p1 to p3, and Döngü1 (4) holds d.
    state.index(write({{"Tekne", std::nullopt},
                       {"Kaporta", 0},
                       {"Perde", std::nullopt},
                       {"Boş", std::nullopt},
                       {"Döngü1", 5},
                       {"Döngü2", 4}},
                      {{"örtü", 1, false}, {"p1", 2}, {"p2", 2}, {"p3", 2}, {"d", 4}}));
    LayerRowsModel model(&state);
    const struct {
        const char* name;
        std::optional<int> focused;
        bool search;
        // Per listed layer row: toggle, count (text or ""), isolate.
        std::vector<std::tuple<const char*, bool, const char*, bool>> rows;
    } cases[] = {
        {"nothing focused",
         std::nullopt,
         false,
         {{"Tekne", true, "", false},
          {"Kaporta", false, "", false},
          {"Perde", true, "3", false},
          {"Boş", false, "", false}}},
        {"focused with parts",
         2,
         false,
         {{"Tekne", true, "", false},
          {"Kaporta", false, "", false},
          {"Perde", true, "", true},
          {"Boş", false, "", false}}},
        {"focused without parts",
         0,
         false,
         {{"Tekne", true, "", false},
          {"Kaporta", false, "", false},
          {"Perde", true, "3", false},
          {"Boş", false, "", false}}},
        {"search: no toggles", 2, true, {{"Tekne", false, "", false}, {"Perde", false, "", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayerListInputs inputs;
        inputs.focusedLayer = c.focused;
        inputs.layerShown = std::vector<bool>(6, true);
        const LayerRows rows = state.rows(SearchFolded::of(c.search ? QStringLiteral("e") : QString()));
        model.setContent(rows, &inputs);
        std::vector<std::tuple<const char*, bool, const char*, bool>> seen;
        // A search adds the heading row after the layer rows.
        ASSERT_EQ(rows.rows.size(), c.search ? c.rows.size() + 1 : c.rows.size());
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const QModelIndex index = model.index(int(i));
            const QString name = index.data().toString();
            EXPECT_EQ(name, QString::fromUtf8(std::get<0>(c.rows[i])));
            EXPECT_EQ(index.data(kLayerListToggleKeyRole).isValid(), std::get<1>(c.rows[i]))
                << name.toStdString();
            EXPECT_EQ(index.data(kLayerListToggleKeyRole).toString(),
                      std::get<1>(c.rows[i]) ? QStringLiteral("layer-toggle-") + name : QString());
            EXPECT_EQ(index.data(kLayerListCountRole).toString(), QString::fromUtf8(std::get<2>(c.rows[i])))
                << name.toStdString();
            // A count key is present exactly where a count text is expected.
            EXPECT_EQ(index.data(kLayerListCountKeyRole).isValid(), *std::get<2>(c.rows[i]) != '\0');
            EXPECT_EQ(index.data(kLayerListIsolateKeyRole).toString(),
                      std::get<3>(c.rows[i]) ? QStringLiteral("layer-isolate-") + name : QString());
        }
    }
    // The layers of the cycle are not listed, not even when their names match.
    const LayerRows cycle = state.rows(SearchFolded::of(QStringLiteral("döngü")));
    // Döngü1 and Döngü2 never reach a root, so only the heading is listed.
    EXPECT_EQ(describe(state, cycle), "[heading]");
    EXPECT_EQ(cycle.matchingLayers, 0);
    // Long press and right click: only where a subtree holds meshed parts.
    EXPECT_FALSE(model.canIsolate(0));
    EXPECT_FALSE(model.canIsolate(1));
    EXPECT_TRUE(model.canIsolate(2));
    EXPECT_FALSE(model.canIsolate(3));
}

TEST(LayerOrder, WalksDepthFirstAndLeavesOutLayersThatNeverReachARoot) {
    // Builds a layer named "x" with the given parent index.
    const auto layer = [](std::optional<int> parent) { return ModelLayer{QStringLiteral("x"), parent}; };
    const struct {
        const char* name;
        std::vector<ModelLayer> layers;
        std::vector<int> order;
    } cases[] = {
        {"empty", {}, {}},
        {"flat", {layer({}), layer({}), layer({})}, {0, 1, 2}},
        {"children after their parent, siblings by index",
         {layer(3), layer({}), layer(0), layer({}), layer(3)},
         {1, 3, 0, 2, 4}},
        {"cycle", {layer({}), layer(2), layer(1), layer(0)}, {0, 3}},
        {"self parent", {layer(0), layer({})}, {1}},
        {"parent outside the list", {layer(7), layer(-1), layer({})}, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layerOrder(c.layers), c.order);
    }
    // A chain far deeper than any call stack would take.
    std::vector<ModelLayer> chain{layer({})};
    // Each layer is the child of the one before it, so the walk must reach 200000 levels deep.
    for (int i = 1; i < 200000; ++i) chain.push_back(layer(i - 1));
    const auto order = layerOrder(chain);
    ASSERT_EQ(order.size(), chain.size());
    EXPECT_EQ(order.back(), 199999);
}

}  // namespace
}  // namespace qv::testing
