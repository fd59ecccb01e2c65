/*
 * Tests for the property rows an object shows. They cover the order and labels from
 * ObjectProperties::rowsOf, the number trimming in _trim, the layer path from layerPathOf, the
 * dialog rows from propertiesDialogRows and the clipboard text from propertiesCopyText. Each test
 * starts from the plate() object and changes only the fields it checks.
 */
#include <gtest/gtest.h>
#include <object_properties/property_rows.h>

namespace qv {
namespace {

// Base object with no layer, size, extent or deflection, so its rows are only the type and the two
// ids unless a test sets more.
ModelObject plate() {
    ModelObject o;
    o.renderId = 4;
    o.objectId = QStringLiteral("6f1c2a3b-0000-4000-8000-00000000000a");
    o.sourceId = QStringLiteral("src-17");
    o.name = QStringLiteral("P-101");
    o.label = QStringLiteral("P-101");
    o.geometry = QStringLiteral("Brep");
    o.hasMesh = true;
    return o;
}

// Layers: 0 "Gövde" (top), 1 "Blok 12" under 0, 2 "Kaplama" under 1, 3 "Üst" top-level.
std::vector<ModelLayer> nestedLayers() {
    return {{QStringLiteral("Gövde"), std::nullopt},
            {QStringLiteral("Blok 12"), 0},
            {QStringLiteral("Kaplama"), 1},
            {QStringLiteral("Üst"), std::nullopt}};
}

// Keeps only the labels, so a test can check which rows appear and in what order without their
// values.
std::vector<QString> labels(const PropertyRows& rows) {
    std::vector<QString> out;
    for (const auto& r : rows) out.push_back(r.label);
    return out;
}

// Values are cut to two decimals and trailing zeros are dropped. The last two cases show that
// small values round to "0" and 3.999 rounds up to "4".
TEST(ObjectPropertiesTrim, TwoDecimalsWithoutTrailingZeros) {
    const std::vector<std::pair<double, QString>> cases = {{0.5, "0.5"},   {2, "2"},      {1.25, "1.25"},
                                                           {0.105, "0.1"}, {0.50, "0.5"}, {10, "10"},
                                                           {100.0, "100"}, {0.004, "0"},  {3.999, "4"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(ObjectProperties::_trim(value), text) << value;
    }
}

// Checks the full row order: layer, type, size, mesh deviation, the user strings in their given
// order, then source id and object id.
TEST(ObjectPropertiesRows, OrderAndContent) {
    ModelObject o = plate();
    // Index 2 is "Kaplama", nested two levels deep; this row shows only the leaf name, not the
    // path.
    o.layer = 2;
    o.sizeMm = Vec3{1200, 8.5, 300};
    o.deflectionMm = 0.50;
    o.coarsened = true;
    o.userStrings = {{QStringLiteral("Malzeme"), QStringLiteral("AH36")},
                     {QStringLiteral("Kalınlık"), QStringLiteral("8.5")}};
    const PropertyRows rows = ObjectProperties::rowsOf(o, nestedLayers());
    const PropertyRows expected = {
        {"Katman", "Kaplama"},
        {"Tür", "Brep"},
        {"Kutu ölçüsü", "1200 × 8.5 × 300 mm"},
        {"Mesh sapması", "≤ 0.5 mm (üçgen sınırı nedeniyle kaba)"},
        {"Malzeme", "AH36"},
        {"Kalınlık", "8.5"},
        {"Kaynak kimliği", "src-17"},
        {"Nesne kimliği", "6f1c2a3b-0000-4000-8000-00000000000a"},
    };
    EXPECT_EQ(rows, expected);
}

// The size row's label and numbers come from extentMm when it is set, but the row exists only when
// sizeMm is set.
TEST(ObjectPropertiesRows, SizeLabelDependsOnOwnExtent) {
    ModelObject boxOnly = plate();
    boxOnly.sizeMm = Vec3{1200, 8.5, 300};
    ModelObject withExtent = boxOnly;
    withExtent.extentMm = std::vector<double>{1180, 8, 290};
    ModelObject noBox = plate();
    noBox.extentMm = std::vector<double>{1180, 8, 290};  // no box: no size row at all

    // Index 1 because plate() has no layer, so the type row is first and the size row second.
    EXPECT_EQ(ObjectProperties::rowsOf(boxOnly, {})[1], (PropertyRow{"Kutu ölçüsü", "1200 × 8.5 × 300 mm"}));
    EXPECT_EQ(ObjectProperties::rowsOf(withExtent, {})[1], (PropertyRow{"Ölçü", "1180 × 8 × 290 mm"}));
    EXPECT_EQ(labels(ObjectProperties::rowsOf(noBox, {})),
              (std::vector<QString>{"Tür", "Kaynak kimliği", "Nesne kimliği"}));
}

// Without coarsened the deviation text has no explanation suffix, and 2.0 is trimmed to "2".
TEST(ObjectPropertiesRows, DeviationWithoutCoarsening) {
    ModelObject o = plate();
    o.deflectionMm = 2.0;
    EXPECT_EQ(ObjectProperties::rowsOf(o, {})[1], (PropertyRow{"Mesh sapması", "≤ 2 mm"}));
}

// A stored index past the end of the layer list, or negative, gives an empty path and no "Katman"
// row, so the type row comes first.
TEST(ObjectPropertiesRows, LayerIndexOutsideCurrentLayersGivesNoLayerRow) {
    ModelObject o = plate();
    o.layer = 7;  // kept from before a grouping change that left four layers
    EXPECT_EQ(labels(ObjectProperties::rowsOf(o, nestedLayers())).front(), "Tür");
    EXPECT_TRUE(layerPathOf(o, nestedLayers()).isEmpty());
    o.layer = -1;
    EXPECT_EQ(labels(ObjectProperties::rowsOf(o, nestedLayers())).front(), "Tür");
    EXPECT_TRUE(layerPathOf(o, nestedLayers()).isEmpty());
}

// The path is built by following parent indices and listed top-down. The walk stops at a missing
// or out-of-range parent.
TEST(LayerPath, WalksParentsTopDownAndStopsOnCycles) {
    ModelObject o = plate();
    struct Case {
        std::optional<int> layer;
        std::vector<ModelLayer> layers;
        QStringList path;
    };
    std::vector<ModelLayer> cycle = {{"A", 1}, {"B", 0}};
    std::vector<ModelLayer> self = {{"S", 0}};
    const std::vector<Case> cases = {
        {2, nestedLayers(), {"Gövde", "Blok 12", "Kaplama"}},
        {3, nestedLayers(), {"Üst"}},
        {std::nullopt, nestedLayers(), {}},
        {4, nestedLayers(), {}},
        {1, {{"A", 9}, {"B", 0}}, {"A", "B"}},  // a parent outside the list ends the walk
    };
    // Case with layer 1 in {A→9, B→0}: B's parent 0 is A, and A's parent 9 is out of range, so the
    // path is A, B.
    for (const auto& c : cases) {
        o.layer = c.layer;
        EXPECT_EQ(layerPathOf(o, c.layers), c.path) << c.path.join("/").toStdString();
    }
    // In the two-layer cycle the walk never reaches a top layer, so it stops after 32 names. The
    // last name is the object's own layer A.
    o.layer = 0;
    EXPECT_EQ(layerPathOf(o, cycle).size(), 32);
    EXPECT_EQ(layerPathOf(o, cycle).last(), "A");
    // A layer that is its own parent repeats the same name up to the same limit.
    EXPECT_EQ(layerPathOf(o, self), QStringList(32, "S"));
}

// Unlike rowsOf, the dialog shows the whole path joined with " › ". It puts the location rows
// first and appends the model name and at most three notes.
TEST(PropertiesDialogRows, NestedLayerShowsPathAndNotesAreCapped) {
    ModelObject o = plate();
    o.layer = 2;
    o.userStrings = {{QStringLiteral("Katman"), QStringLiteral("kendi değeri")}};
    const PropertyRows location = {{"Posta", "Fr 42 + 120"}};
    const QStringList notes = {"n1", "n2", "n3", "n4", "n5"};
    // "Blok 12" here is the model name argument, not a layer, and becomes the "Model" row.
    const PropertyRows rows = propertiesDialogRows(o, nestedLayers(), location, "Blok 12", notes);
    const PropertyRows expected = {
        {"Posta", "Fr 42 + 120"},
        {"Katman", "Gövde › Blok 12 › Kaplama"},
        {"Tür", "Brep"},
        {"Katman", "kendi değeri"},  // a user string of the same name is left as it is
        {"Kaynak kimliği", "src-17"},
        {"Nesne kimliği", "6f1c2a3b-0000-4000-8000-00000000000a"},
        {"Model", "Blok 12"},
        {"Not", "n1"},
        {"Not", "n2"},
        {"Not", "n3"},
    };
    EXPECT_EQ(rows, expected);
}

TEST(PropertiesDialogRows, TopLevelLayerAndNoLayer) {
    ModelObject o = plate();
    o.layer = 3;
    // A top-level layer's path is its own name alone.
    EXPECT_EQ(propertiesDialogRows(o, nestedLayers(), {}, "M", {})[0], (PropertyRow{"Katman", "Üst"}));
    // An index outside the four layers drops the "Katman" row, while the "Model" row stays.
    o.layer = 9;
    EXPECT_EQ(labels(propertiesDialogRows(o, nestedLayers(), {}, "M", {})),
              (std::vector<QString>{"Tür", "Kaynak kimliği", "Nesne kimliği", "Model"}));
}

// The name comes first, then one "label: value" line per row, joined with newlines and with no
// trailing newline.
TEST(PropertiesCopyText, NameThenOneLinePerRow) {
    EXPECT_EQ(propertiesCopyText("P-101", {{"Tür", "Brep"}}), "P-101\nTür: Brep");
    // A colon inside a value is copied as it is.
    EXPECT_EQ(propertiesCopyText("P-101", {{"Tür", "Brep"}, {"Not", "a: b"}}), "P-101\nTür: Brep\nNot: a: b");
    // With no rows the text is the name alone.
    EXPECT_EQ(propertiesCopyText("P-101", {}), "P-101");
}

}  // namespace
}  // namespace qv
