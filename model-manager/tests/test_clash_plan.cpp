// The clash plan: layer paths, rules, sides and groups, layer selection and the object filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "model_manager/clash_plan.h"
#include "program.h"

namespace kv::model {
namespace {

using Strings = std::vector<std::string>;

// Builds a layer from just a name, an optional parent index and its own visibility flag; every
// other field keeps its default.
ManifestLayer layer(const std::string& name, std::optional<std::uint64_t> parent = std::nullopt, bool visible = true) {
    ManifestLayer l;
    l.name = name;
    l.parent = parent;
    l.visible = visible;
    return l;
}

// Each pair becomes a rule with zero clearance, which is the form the plan functions return, so
// results can be compared with ==.
std::vector<ClashRule> rules_of(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    std::vector<ClashRule> out;
    for (const auto& [a, b] : pairs) out.push_back({a, b, 0.0});
    return out;
}

TEST(ClashPlan, LayerPathsAndCycles) {
    // The indices are: 0 Boru, 1 Balast under 0, 2 Pompa under 1, 3 and 4 each other's parent, and
    // 5 pointing at 99, which lies outside this six-entry table.
    const std::vector<ManifestLayer> layers = {layer("Boru"), layer("Balast", 0), layer("Pompa", 1),
                                               layer("Döngü", 4), layer("Geri", 3), layer("Yetim", 99)};
    const LayerPaths paths = layer_path(layers);
    // Paths read from the root down, joined by "::".
    EXPECT_EQ(paths.text(0), "Boru");
    EXPECT_EQ(paths.text(1), "Boru::Balast");
    EXPECT_EQ(paths.text(2), "Boru::Balast::Pompa");
    // A two-layer loop stops after (number of layers + 1) names.
    EXPECT_EQ(paths.text(3), "Döngü::Geri::Döngü::Geri::Döngü::Geri::Döngü");
    EXPECT_EQ(paths.text(5), "Yetim");  // a parent outside the table counts as none
}

// The walks exactly as the plan defines them, spelled out: the reference for the linear versions.
namespace reference {

std::optional<std::size_t> parent_of(const std::vector<ManifestLayer>& layers, std::size_t l) {
    const auto& p = layers[l].parent;
    // A parent index at or past the end of the table counts as no parent, which is why Yetim stays
    // a root.
    return p && *p < layers.size() ? std::optional<std::size_t>(*p) : std::nullopt;
}

// Up to (number of layers + 1) layers from `l`, following parents.
std::vector<std::size_t> walk(const std::vector<ManifestLayer>& layers, std::size_t l) {
    std::vector<std::size_t> visited{l};
    // The loop stops once visited holds layers.size() + 1 entries, so a cycle repeats names
    // instead of never ending. With six layers, the Döngü/Geri loop yields seven names.
    while (visited.size() <= layers.size()) {
        const auto p = parent_of(layers, visited.back());
        if (!p) break;
        visited.push_back(*p);
    }
    return visited;
}

std::string path(const std::vector<ManifestLayer>& layers, std::size_t l) {
    const auto chain = walk(layers, l);
    std::string text;
    // The walk is read backwards, so the last layer reached (the root, or where a cycle was cut)
    // comes first in the text.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) text += (it == chain.rbegin() ? "" : "::") + layers[*it].name;
    return text;
}

// A layer is visible only if it and every ancestor are visible. A cycle stops at the first layer
// met again and counts as visible when no member on it is hidden.
bool visible(const std::vector<ManifestLayer>& layers, std::size_t l) {
    std::vector<bool> seen(layers.size(), false);
    for (std::size_t current = l;;) {
        if (!layers[current].visible) return false;
        seen[current] = true;
        const auto p = parent_of(layers, current);
        if (!p || seen[*p]) return true;
        current = *p;
    }
}

}  // namespace reference

// Random small tables with roots, chains, parents outside the table, self-parents and longer cycles,
// and names that contain the separator, so that different layers can share a path.
TEST(ClashPlan, LinearWalksAgreeWithThePlainWalksOnRandomTables) {
    // A fixed seed gives the same 400 tables on every run, so the round number shown by
    // SCOPED_TRACE identifies a failing table.
    std::mt19937_64 random(7);
    // Names that contain the separator let two different layers share a path. For example, a root
    // named "A::B" and "B" under "A" both read "A::B".
    const char* names[] = {"A", "B", "A::B", "B::A", "", "::"};
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const std::size_t count = 1 + random() % 9;
        std::vector<ManifestLayer> layers;
        for (std::size_t l = 0; l < count; ++l) {
            // Kinds 0 and 5, and kind 3 on the first layer, give a root. Kinds 1 and 2 allow any
            // parent, the layer itself included. Kind 3 picks an earlier layer, and kind 4 picks
            // an index from count to count + 2, outside the table.
            const std::uint64_t kind = random() % 6;
            std::optional<std::uint64_t> parent;
            if (kind == 1 || kind == 2) parent = random() % count;  // anywhere: cycles happen
            if (kind == 3 && l > 0) parent = random() % l;           // an earlier layer: a tree
            if (kind == 4) parent = count + random() % 3;            // outside the table
            // About one layer in four is hidden, since random() % 4 is 0 a quarter of the time.
            layers.push_back(layer(names[random() % std::size(names)], parent, random() % 4 != 0));
        }
        const LayerPaths paths = layer_path(layers);
        std::vector<std::string> texts;
        for (std::size_t l = 0; l < count; ++l) {
            texts.push_back(reference::path(layers, l));
            ASSERT_EQ(paths.text(l), texts.back()) << l;
        }
        std::vector<std::string> queries = texts;
        // These extra queries include paths no table can hold, such as "X", so layers_with_path
        // and contains are also tested on misses.
        queries.insert(queries.end(), {"A", "A::B", "A::B::A", "", "::", "B::A::B", "X"});
        for (const std::string& query : queries) {
            std::vector<bool> expected(count);
            for (std::size_t l = 0; l < count; ++l) expected[l] = texts[l] == query;
            ASSERT_EQ(paths.layers_with_path(query), expected) << query;
            ASSERT_EQ(paths.contains(query), std::find(texts.begin(), texts.end(), query) != texts.end());
        }

        std::vector<bool> visibility(count);
        for (std::size_t l = 0; l < count; ++l) visibility[l] = reference::visible(layers, l);
        ASSERT_EQ(effective_layer_visibility(layers), visibility);

        const std::vector<std::string> sides = {queries[random() % queries.size()], queries[random() % queries.size()],
                                                "A"};
        std::vector<std::vector<std::uint32_t>> lists(count);
        for (std::size_t l = 0; l < count; ++l) {
            // A layer's expected list holds the index of every side whose path appears on its
            // walk. Sorting and unique remove repeats that arise when a cycle passes the same
            // layer more than once, or when two sides have equal text.
            for (const std::size_t v : reference::walk(layers, l)) {
                for (std::size_t s = 0; s < sides.size(); ++s) {
                    if (texts[v] == sides[s]) lists[l].push_back(static_cast<std::uint32_t>(s));
                }
            }
            std::sort(lists[l].begin(), lists[l].end());
            lists[l].erase(std::unique(lists[l].begin(), lists[l].end()), lists[l].end());
        }
        ASSERT_EQ(side_layer_sets(layers, paths, sides, 0, count), lists);
        const std::size_t begin = random() % count;
        // Only the layers from begin onward are computed. An end past count is clipped, as this
        // call with count + 5 expects count − begin lists.
        ASSERT_EQ(side_layer_sets(layers, paths, sides, begin, count + 5),
                  std::vector<std::vector<std::uint32_t>>(lists.begin() + static_cast<std::ptrdiff_t>(begin), lists.end()));

        // Both values are taken from existing paths, so each one matches some layer. A layer is
        // selected when any layer on its walk carries either value.
        const std::vector<std::string> values = {texts[random() % count], texts[random() % count]};
        std::vector<bool> selected(count, false);
        for (std::size_t l = 0; l < count; ++l) {
            for (const std::size_t v : reference::walk(layers, l)) {
                if (texts[v] == values[0] || texts[v] == values[1]) selected[l] = true;
            }
        }
        // The last argument is the rule number used in the error text, as SelectLayersByFullPath
        // shows; it is 0 here because nothing fails.
        ASSERT_EQ(select_layers(values, layers, paths, 0), selected);
    }
}

TEST(ClashPlan, EffectiveVisibility) {
    const std::vector<ManifestLayer> layers = {layer("A", std::nullopt, false), layer("A1", 0), layer("B"),
                                               layer("B1", 2, false), layer("C", 5), layer("D", 4)};
    // A1 inherits A's hidden flag and B1 is hidden by its own. C and D are each other's parent
    // with both flags set, so they stay visible.
    EXPECT_EQ(effective_layer_visibility(layers), (std::vector<bool>{false, false, true, false, true, true}));
}

TEST(ClashPlan, DefaultRulesPairVisibleRoots) {
    Header h;
    h.layers = {layer("A"), layer("Gizli", std::nullopt, false), layer("A1", 0), layer("B"), layer("C")};
    const ClashPlan plan = default_rules(h);
    // Only the visible roots A, B and C are paired, each pair once in table order. The hidden root
    // Gizli and the sub-layer A1 are left out.
    EXPECT_EQ(plan.rules, rules_of({{"A", "B"}, {"A", "C"}, {"B", "C"}}));
    EXPECT_EQ(plan.contact_tolerance_mm, 1.0);
    h.layers = {layer("A"), layer("B", std::nullopt, false)};
    // A single visible root leaves nothing to pair, so there are no rules.
    EXPECT_TRUE(default_rules(h).rules.empty());
}

TEST(ClashPlan, UserRules) {
    const std::vector<ManifestLayer> layers = {layer("A"), layer("B")};
    // An empty b list gives A against itself and A against B.
    EXPECT_EQ(user_rules({"A"}, {}, layers), rules_of({{"A", "A"}, {"A", "B"}}));
    // Taking each a name against each b name in order gives A-B, A-A, B-B and B-A. The expected
    // list has no B-A, because it repeats A-B as an unordered pair.
    EXPECT_EQ(user_rules({"A", "B"}, {"B", "A"}, layers), rules_of({{"A", "B"}, {"A", "A"}, {"B", "B"}}));
    // With no b names and only a hidden layer nothing is paired, and the unknown name X raises no
    // error at this stage.
    EXPECT_EQ(user_rules({"X"}, {}, {layer("Gizli", std::nullopt, false)}), std::vector<ClashRule>{});
}

TEST(ClashPlan, UnknownLayerNamesRuleAndText) {
    const std::vector<ManifestLayer> layers = {layer("Boru"), layer("Balast", 0)};
    const LayerPaths paths = layer_path(layers);
    // Layers are matched by full path, so Balast, whose path is Boru::Balast, is unknown. Rule
    // numbers count from 0, and the Y-Z row shows side a is checked before side b.
    const struct {
        const char* name;
        std::vector<ClashRule> rules;
        const char* text;
    } rows[] = {
        {"unknown a", rules_of({{"X", "Boru"}}), "clash rule #0 refers to a layer that does not exist: X"},
        {"name without path", rules_of({{"Boru", "Boru"}, {"Boru", "Balast"}}),
         "clash rule #1 refers to a layer that does not exist: Balast"},
        {"a before b", rules_of({{"Y", "Z"}}), "clash rule #0 refers to a layer that does not exist: Y"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            // rule_sides must throw; reaching FAIL means it returned normally.
            rule_sides(row.rules, paths);
            FAIL();
        } catch (const clash::EngineError& e) {
            EXPECT_EQ(e.kind(), clash::EngineError::Kind::UnknownLayer);
            EXPECT_STREQ(e.what(), row.text);
        }
    }
}

TEST(ClashPlan, LayerAndItsSubLayerFormTwoGroups) {
    // Boru, Boru::Balast, Boru::Balast::Vana, Boru::Yakıt, Tekne
    const std::vector<ManifestLayer> layers = {layer("Boru"), layer("Balast", 0), layer("Vana", 1), layer("Yakıt", 0),
                                               layer("Tekne")};
    const LayerPaths paths = layer_path(layers);
    const auto plan_rules = user_rules({"Boru"}, {"Boru::Balast"}, layers);
    const RuleSides sides = rule_sides(plan_rules, paths);
    // Boru appears twice among the rule's names but is listed once as a side.
    EXPECT_EQ(sides.sides, (Strings{"Boru", "Boru::Balast"}));
    const auto lists = side_layer_sets(layers, paths, sides.sides, 0, layers.size());
    using L = std::vector<std::uint32_t>;
    // Each layer lists the sides found on its walk. Boru and Yakıt reach only side 0, Balast and
    // Vana reach both sides, and Tekne reaches neither.
    EXPECT_EQ(lists, (std::vector<L>{{0}, {0, 1}, {0, 1}, {0}, {}}));
    std::vector<L> table;
    const auto groups = intern_side_sets(lists, table);
    // Layers with equal lists share a group, numbered here by first appearance. Tekne, on no side,
    // gets no group.
    EXPECT_EQ(groups, (std::vector<std::optional<std::uint32_t>>{0u, 1u, 1u, 0u, std::nullopt}));
    // The last argument gives one clearance per rule, here 7.5 mm for the only rule.
    const GroupRules gr = group_rules(sides.rules, table, {7.5});
    ASSERT_EQ(gr.rules.size(), 1u);  // group 1 is not tested against itself
    EXPECT_EQ(gr.rules[0].group_a, 0u);
    EXPECT_EQ(gr.rules[0].group_b, 1u);
    EXPECT_EQ(gr.rules[0].clearance_mm, 7.5);
    // For each group rule, rule_table gives the index of the plan rule it came from. The two-rule
    // case below shows 0 and 1.
    EXPECT_EQ(gr.rule_table, (std::vector<std::size_t>{0}));
}

TEST(ClashPlan, SideAgainstItselfPairsEveryGroupWithItself) {
    const std::vector<ManifestLayer> layers = {layer("A"), layer("A1", 0), layer("B")};
    const LayerPaths paths = layer_path(layers);
    const auto sides = rule_sides(rules_of({{"A", "A"}, {"A", "B"}}), paths);
    const auto lists = side_layer_sets(layers, paths, sides.sides, 0, layers.size());
    std::vector<std::vector<std::uint32_t>> table;
    intern_side_sets(lists, table);
    const GroupRules gr = group_rules(sides.rules, table, {0.0, 0.0});
    ASSERT_EQ(gr.rules.size(), 2u);
    // A and A1 both reach only side A and share group 0, so rule A-A becomes group 0 against
    // itself. Rule A-B becomes group 0 against group 1.
    EXPECT_EQ(std::make_pair(gr.rules[0].group_a, gr.rules[0].group_b), std::make_pair(0u, 0u));
    EXPECT_EQ(std::make_pair(gr.rules[1].group_a, gr.rules[1].group_b), std::make_pair(0u, 1u));
    EXPECT_EQ(gr.rule_table, (std::vector<std::size_t>{0, 1}));
}

TEST(ClashPlan, SelectLayersByFullPath) {
    const std::vector<ManifestLayer> layers = {layer("Boru"), layer("Balast", 0), layer("Tekne"), layer("Balast", 2)};
    const LayerPaths paths = layer_path(layers);
    // An empty selection gives no value at all, rather than an all-false list.
    EXPECT_FALSE(select_layers({}, layers, paths, 0).has_value());
    EXPECT_EQ(*select_layers({"Boru::Balast"}, layers, paths, 0), (std::vector<bool>{false, true, false, false}));
    // Selecting a layer also selects its sub-layers. Tekne's child Balast (index 3) is chosen,
    // while Boru's Balast is not.
    EXPECT_EQ(*select_layers({"Tekne"}, layers, paths, 0), (std::vector<bool>{false, false, true, true}));
    try {
        // The bare name Balast matches no full path. It is reported with the rule number passed
        // in, here 1.
        select_layers({"Balast"}, layers, paths, 1);
        FAIL();
    } catch (const clash::EngineError& e) {
        EXPECT_STREQ(e.what(), "clash rule #1 refers to a layer that does not exist: Balast");
    }
}

ManifestObject object(std::optional<std::uint64_t> layer_index, bool visible, GeometryKind geometry, bool mesh,
                      MeshSource source = MeshSource::Object, bool complete = true, bool bounds = true) {
    // A counter shared by every call gives each object a different last id byte, in creation
    // order. Being a uint8_t, it wraps after 255.
    static std::uint8_t next = 1;
    ManifestObject o;
    o.object_id.bytes[15] = next++;
    o.layer = layer_index;
    o.visible = visible;
    o.geometry = geometry;
    if (mesh) o.mesh = ManifestMesh{source, complete, 3, 1, std::nullopt, false};
    // A mesh object without valid bounds makes filter_objects throw, so the helper gives each
    // object unit bounds unless told otherwise.
    if (bounds) o.bounds_mm = Bounds{{0, 0, 0}, {1, 1, 1}};
    return o;
}

TEST(ClashPlan, ObjectFilterCounters) {
    Package p;
    // 0 reached, 1 reached but hidden layer, 2 not reached by any side (hidden too)
    p.header.layers = {layer("A"), layer("Gizli", 0, false), layer("Dış", std::nullopt, false)};
    p.objects = {
        object(0, true, GeometryKind::Brep, true),                                   // analysed
        object(0, false, GeometryKind::Brep, true),                                  // hidden object
        object(1, true, GeometryKind::Brep, true),                                   // hidden layer
        object(2, false, GeometryKind::Brep, true),                                  // not reached: not counted
        object(std::nullopt, true, GeometryKind::Brep, true),                        // no layer: not counted
        object(0, true, GeometryKind::Curve, false),                                 // curve without mesh: skipped
        object(0, true, GeometryKind::Brep, false),                                  // without mesh
        object(0, true, GeometryKind::Subd, true, MeshSource::SubdControlNet),       // approximate
        object(0, true, GeometryKind::Mesh, true, MeshSource::CachedRender, false),  // incomplete, analysed
        object(7, true, GeometryKind::Brep, true),                                   // layer outside the table
    };
    const auto visibility = effective_layer_visibility(p.header.layers);
    // Layers 0 and 1 map to group 0, while layer 2 has no group, so no side reaches it.
    const auto filtered = filter_objects(p, layer_group_finder({0u, 0u, std::nullopt}), visibility);
    EXPECT_EQ(filtered.counters, (ObjectCounters{2, 2, 1, 1, 1}));
    // Only objects 0 and 8 pass. The incomplete cached mesh still counts as analysed, but the
    // approximate SubD control-net mesh does not.
    EXPECT_EQ(filtered.positions, (std::vector<std::size_t>{0, 8}));
    // objects[1] is package object 8 on layer 0, so it takes layer 0's group.
    EXPECT_EQ(filtered.objects[1].group, 0u);

    // Two packages without selection: every object takes part.
    const auto all = filter_objects(p, selection_group_finder(std::nullopt, 1), visibility);
    // Without layer reach, object 3 on layer 2 now counts as hidden as well, making three hidden
    // objects with 1 and 2.
    EXPECT_EQ(all.counters.hidden_objects, 3u);
    // Four objects pass: 0 and 8 as before, plus object 4 with no layer and object 9 on layer 7.
    EXPECT_EQ(all.objects.size(), 4u);
    EXPECT_EQ(all.objects[0].group, 1u);
}

// Ids in any order; a repeated id gives its later position; an id not in the run is refused.
TEST(ClashPlan, PositionMapFindsEachObjectsPlace) {
    std::mt19937 random(7);
    std::vector<clash::BroadObject> objects(500);
    std::vector<std::size_t> positions(objects.size());
    for (std::size_t k = 0; k < objects.size(); ++k) {
        for (auto& byte : objects[k].id.bytes) byte = static_cast<std::uint8_t>(random());
        // Positions are 3k + 1, so they never equal indices; for example, object 2 maps to 7.
        positions[k] = 3 * k + 1;
    }
    // Ids that differ in their last byte only, and one id three times.
    objects[10].id = objects[9].id;
    // Flipping the lowest bit of the last byte makes the ids of objects 9 and 10 differ in one bit
    // only.
    objects[10].id.bytes[15] ^= 1;
    objects[200].id = objects[100].id;
    // The id of object 100 now appears at 100, 200 and 450. The map keeps the last one, position
    // 1351.
    objects[450].id = objects[100].id;
    const PositionMap map(objects, positions);
    for (std::size_t k = 0; k < objects.size(); ++k) {
        const bool repeated = k == 100 || k == 200;
        EXPECT_EQ(map.at(to_uuid(objects[k].id)), repeated ? positions[450] : positions[k]) << k;
    }
    Uuid absent = to_uuid(objects[9].id);
    // Flipping a different bit gives an id next to those of 9 and 10 that no object carries, so at
    // must throw.
    absent.bytes[15] ^= 2;
    EXPECT_THROW(map.at(absent), std::out_of_range);
    // An empty map refuses every id.
    EXPECT_THROW(PositionMap().at(absent), std::out_of_range);
}

TEST(ClashPlan, MeshObjectWithoutBoundsStopsTheAnalysis) {
    Package p;
    p.header.layers = {layer("A")};
    p.objects = {object(0, true, GeometryKind::Brep, true), object(0, true, GeometryKind::Curve, false, {}, true, false),
                 object(0, true, GeometryKind::Brep, true, MeshSource::Object, true, false)};
    try {
        filter_objects(p, layer_group_finder({0u}), {true});
        FAIL();
    } catch (const clash::EngineError& e) {
        // The number in the message is the object's position in the package. The curve at position
        // 1 has no bounds but passes, because it has no mesh.
        EXPECT_STREQ(e.what(), "object #2 has an invalid mesh");
    }
    p.objects[2].bounds_mm = Bounds{{0, 0, 0}, {-1, 1, 1}};  // min above max
    // Bounds with min above max on x are refused in the same way.
    EXPECT_THROW(filter_objects(p, layer_group_finder({0u}), {true}), clash::EngineError);
}

TEST(ClashPlan, ObjectLabels) {
    const std::vector<ManifestLayer> layers = {layer("Balast")};
    const auto make = [](std::string name, std::optional<std::string> instance, std::optional<std::uint64_t> l) {
        ManifestObject o;
        o.name = std::move(name);
        o.instance_name = std::move(instance);
        o.layer = l;
        return o;
    };
    // The rows show how a label is built: the instance and name joined by " / ", the layer name in
    // brackets when there is one, and "(adsız)" for an unnamed object on a layer with no instance.
    // An empty instance with no layer leaves the label empty.
    const struct {
        const char* row;
        ManifestObject object;
        const char* label;
    } rows[] = {
        {"unnamed on a layer", make("", std::nullopt, 0), "(adsız) [Balast]"},
        {"instance and name", make("Vana", "V-1", std::nullopt), "V-1 / Vana"},
        {"empty name and instance", make("", "", std::nullopt), ""},
        {"instance only", make("", "V-2", 0), "V-2 [Balast]"},
        {"name only", make("Sac", std::nullopt, std::nullopt), "Sac"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        EXPECT_EQ(kvclash::object_label(layers, row.object), row.label);
    }
}

}  // namespace
}  // namespace kv::model
