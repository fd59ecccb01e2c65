// The drawing instructions built from the measuring state: which items, in which order, tones,
// widths and anchors, for each tool, entity kind, pending input and hover preview.
#include <gtest/gtest.h>
#include <measure/measure_geometry.h>
#include <measure/measure_vector.h>
#include <measure_overlay/measure_items.h>

#include <cmath>
#include <string>

namespace qv::measure_overlay {
namespace {

// Points closer than this (mm) are the same point: the wedge and disc points are computed through
// sines and cosines, which leave rounding in the last bits.
constexpr double kSameMm = 1e-9;

// Renders an item as a short comparable string, such as "line result w2.5 [2]": kind, tone, then
// per-kind details, then the point count of each loop.
std::string describe(const Item& item) {
    // Indexed by the enum's integer value, so these names must follow the enumerators' order.
    static const char* kinds[] = {"fill", "line", "marker", "label"};
    static const char* tones[] = {"result", "first", "second", "hover"};
    std::string text = std::string(kinds[int(item.kind)]) + " " + tones[int(item.tone)];
    // to_string gives six decimals and the first three characters are kept: 2.5 becomes "w2.5" and
    // 5 becomes "w5.0".
    if (item.kind == Kind::line) text += " w" + std::to_string(item.width).substr(0, 3);
    if (item.kind == Kind::fill) text += item.filled ? " filled" : " stroked";
    // The snap kind is printed as its integer value, so the edge snap shows as "snap1" in the
    // hover test.
    if (item.kind == Kind::marker && item.snap) text += " snap" + std::to_string(int(*item.snap));
    if (item.away) text += " away";
    if (item.tied) text += " tied";
    text += " [";
    for (std::size_t i = 0; i < item.loops.size(); ++i)
        text += (i ? "," : "") + std::to_string(item.loops[i].size());
    return text + "]";
}

std::vector<std::string> describe(const std::vector<Item>& items) {
    std::vector<std::string> lines;
    for (const Item& item : items) lines.push_back(describe(item));
    return lines;
}

// Compares within kSameMm, because wedge, arc and disc points carry rounding from sines and
// cosines.
bool near(const Vec3d& a, const Vec3d& b) {
    return vec::norm(vec::sub(a, b)) < kSameMm;
}

MeasurementPtr measured(MeasureTool tool, std::vector<Vec3d> points, Measurement::Extras extras = {}) {
    return std::make_shared<const Measurement>(tool, std::move(points), std::move(extras));
}

// Both a null hover and a default-constructed preview draw nothing.
TEST(MeasureItems, NothingToDrawGivesNoItems) {
    EXPECT_TRUE(build({}, {}, {}, nullptr).empty());
    const HoverPreview empty;
    EXPECT_TRUE(build({}, {}, {}, &empty).empty());
}

TEST(MeasureItems, EachToolDrawsItsLineMarkersAndLabel) {
    const Vec3d a{0, 0, 0}, b{100, 0, 0}, c{100, 100, 0};
    Measurement::Extras parts;
    parts.objectNames = std::array<QString, 2>{QStringLiteral("A"), QStringLiteral("B")};
    struct Row {
        const char* name;
        MeasurementPtr measurement;
        std::vector<std::string> items;
        Vec3d anchor;
    };
    const auto arcOf = [&] { return *Arc::through(a, b, c); };
    // Anchors: distance and objects sit at the midpoint of their two points, and length sits at
    // its last point. The arc's 33 line points are 32 equal steps of pointAt. The angle's fill has
    // 26 points, the vertex plus 25 wedge points, and its label carries an extra "away" point.
    const Row rows[] = {
        {"distance",
         measured(MeasureTool::distance, {a, c}),
         {"line result w2.5 [2]", "marker result [1]", "marker result [1]", "label result tied [1,2]"},
         {50, 50, 0}},
        {"objects",
         measured(MeasureTool::objects, {a, b}, parts),
         {"line result w2.5 [2]", "marker result [1]", "marker result [1]", "label result tied [1,2]"},
         {50, 0, 0}},
        {"length at its last point",
         measured(MeasureTool::length, {a, b, c}),
         {"line result w2.5 [3]", "marker result [1]", "marker result [1]", "marker result [1]",
          "label result tied [1,3]"},
         c},
        {"arc through 33 points",
         measured(MeasureTool::arc, {a, b, c}),
         {"line result w2.5 [33]", "marker result [1]", "marker result [1]", "marker result [1]",
          "label result tied [1,3]"},
         arcOf().pointAt(0.5)},
        {"angle with its wedge",
         measured(MeasureTool::angle, {b, a, {0, 100, 0}}),
         {"fill result filled [26]", "line result w3.0 [3]", "line result w2.5 [25]",
          "label result away tied [1,1,3]", "marker result [1]", "marker result [1]", "marker result [1]"},
         // Half way round a right angle at 0.6 of the shorter arm.
         {60 * std::cos(std::numbers::pi / 4), 60 * std::sin(std::numbers::pi / 4), 0}},
        {"straight angle: arms and a label at the vertex",
         measured(MeasureTool::angle, {{-100, 0, 0}, a, b}),
         {"line result w3.0 [3]", "label result tied [1,3]", "marker result [1]", "marker result [1]",
          "marker result [1]"},
         a},
        {"zero arm",
         measured(MeasureTool::angle, {a, a, b}),
         {"line result w3.0 [3]", "label result tied [1,3]", "marker result [1]", "marker result [1]",
          "marker result [1]"},
         a},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The build arguments are the measurements, the pending points, the pending entities and
        // the hover preview.
        const auto items = build({row.measurement}, {}, {}, nullptr);
        ASSERT_EQ(describe(items), row.items);
        const auto label =
            std::find_if(items.begin(), items.end(), [](const Item& i) { return i.kind == Kind::label; });
        EXPECT_TRUE(near(label->loops[0][0], row.anchor));
        EXPECT_EQ(label->text, row.measurement->label());
        // Tied to the measured points: off screen with all of them, the label is left out.
        EXPECT_EQ(label->loops.back(), row.measurement->points());
        // Markers sit on the measured points, in order.
        std::vector<Vec3d> markers;
        for (const Item& item : items)
            if (item.kind == Kind::marker) markers.push_back(item.loops[0][0]);
        EXPECT_EQ(markers, row.measurement->points());
    }

    // The arc's line runs through pointAt(i / 32); the wedge starts at the vertex and keeps away from it.
    const auto arcItems = build({measured(MeasureTool::arc, {a, b, c})}, {}, {}, nullptr);
    // Point i of the arc's line matches pointAt(i / 32) for i from 0 to 32.
    for (int i = 0; i <= 32; ++i)
        EXPECT_TRUE(near(arcItems[0].loops[0][std::size_t(i)], arcOf().pointAt(i / 32.0)));
    const auto angleItems = build({measured(MeasureTool::angle, {b, a, {0, 100, 0}})}, {}, {}, nullptr);
    // The wedge fill starts at the vertex a, then runs from (60, 0, 0) on the arm towards b to (0,
    // 60, 0) on the other arm.
    EXPECT_EQ(angleItems[0].loops[0][0], a);
    EXPECT_TRUE(near(angleItems[0].loops[0][1], {60, 0, 0}));
    EXPECT_TRUE(near(angleItems[0].loops[0][25], {0, 60, 0}));
    // Item 3 is the label; its second loop, the away point, is the vertex.
    EXPECT_EQ(angleItems[3].loops[1][0], a);
}

TEST(MeasureItems, EntitiesComeFirstInTheFirstAndSecondTone) {
    // Entities are drawn before the measurement: the edge as a width-5 line in the first tone, the
    // face as its outline filled in the second tone.
    const MeasureEntity edge = MeasureEntity::line({0, 0, 0}, {0, 0, 0}, {0, 0, 500});
    const OutlineLoops outline{{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}};
    const MeasureEntity face = MeasureEntity::plane({5, 5, 0}, {0, 0, 1}, outline, true);
    Measurement::Extras extras;
    extras.entities = std::array<MeasureEntity, 2>{edge, face};
    extras.entityKinds = std::array<EntityKind, 2>{EntityKind::line, EntityKind::plane};
    const auto items =
        build({measured(MeasureTool::distance, {{0, 0, 0}, {0, 0, 0.5}}, extras)}, {}, {}, nullptr);
    EXPECT_EQ(describe(items), (std::vector<std::string>{"line first w5.0 [2]", "fill second filled [3]",
                                                         "line result w2.5 [2]", "marker result [1]",
                                                         "marker result [1]", "label result tied [1,2]"}));
    EXPECT_EQ(items[1].loops, outline);

    // Two faces of an angle: entities, then the wedge, and no markers at the points.
    const MeasureEntity wall = MeasureEntity::plane({0, 5, 5}, {1, 0, 0}, OutlineLoops{}, false);
    extras.entities = std::array<MeasureEntity, 2>{face, wall};
    const auto angle =
        build({measured(MeasureTool::angle, {{10, 0, 0}, {0, 0, 0}, {0, 0, 10}}, extras)}, {}, {}, nullptr);
    EXPECT_EQ(describe(angle),
              (std::vector<std::string>{"fill first filled [3]", "fill second filled [28]",
                                        "fill result filled [26]", "line result w3.0 [3]",
                                        "line result w2.5 [25]", "label result away tied [1,1,3]"}));
}

// Normals include axis-aligned and oblique ones. Each case checks that every disc point is 40 mm
// from the plane's point and lies in the plane.
TEST(MeasureItems, APlaneWithoutItsOutlineIsADiscOf40MmInItsPlane) {
    for (const Vec3d& normal : {Vec3d{1, 0, 0}, Vec3d{0, 0, 1}, Vec3d{0.6, 0.8, 0}, Vec3d{-0.95, 0, 0.312}}) {
        SCOPED_TRACE(::testing::PrintToString(normal));
        const Vec3d at{1000, -200, 30};
        const MeasureEntity plane = MeasureEntity::plane(at, normal, std::nullopt, false);
        const auto items = build({}, {}, {plane}, nullptr);
        ASSERT_EQ(describe(items), std::vector<std::string>{"fill first filled [28]"});
        const Vec3d n = *plane.direction();
        for (const Vec3d& p : items[0].loops[0]) {
            EXPECT_NEAR(vec::norm(vec::sub(p, at)), 40, 1e-9);
            // A zero dot product with the normal puts the point in the plane.
            EXPECT_NEAR(vec::dot(vec::sub(p, at), n), 0, 1e-9);
        }
        // Evenly spread: neighbours 2 * 40 * sin(pi / 28) apart.
        EXPECT_NEAR(vec::norm(vec::sub(items[0].loops[0][1], items[0].loops[0][0])),
                    80 * std::sin(std::numbers::pi / 28), 1e-9);
    }
}

TEST(MeasureItems, PendingPointsAreDrawnOnlyWhileNoEntityBeyondAPointIsPending) {
    const std::vector<Vec3d> points{{0, 0, 0}, {10, 0, 0}};
    struct Row {
        const char* name;
        std::vector<MeasureEntity> entities;
        std::vector<std::string> items;
    };
    // Point entities still let the pending points draw as a line with markers. A pending edge
    // replaces them with its own width-5 line. An edge without its segment draws nothing.
    const Row rows[] = {
        {"points alone", {}, {"line result w2.5 [2]", "marker result [1]", "marker result [1]"}},
        {"point entities",
         {MeasureEntity::atPoint({0, 0, 0})},
         {"line result w2.5 [2]", "marker result [1]", "marker result [1]"}},
        {"an edge",
         {MeasureEntity::atPoint({0, 0, 0}), MeasureEntity::line({0, 0, 0}, {0, 0, 0}, {1, 0, 0})},
         {"line first w5.0 [2]"}},
        {"an edge read back without its segment",
         {MeasureEntity(EntityKind::line, {0, 0, 0}, Vec3d{1, 0, 0})},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(describe(build({}, points, row.entities, nullptr)), row.items);
    }
}

TEST(MeasureItems, TheHoverPreviewIsDrawnLastInItsOwnTone) {
    const auto drawn =
        build({measured(MeasureTool::distance, {{0, 0, 0}, {1, 0, 0}})}, {}, {}, nullptr).size();
    HoverPreview curved;
    curved.kind = SnapKind::edge;
    curved.pointMm = Vec3d{1, 2, 3};
    curved.segmentMm = std::array<Vec3d, 2>{Vec3d{0, 0, 0}, Vec3d{5, 0, 0}};
    curved.outlineMm = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}};
    curved.outlinePlanar = false;
    const auto items = build({measured(MeasureTool::distance, {{0, 0, 0}, {1, 0, 0}})}, {}, {}, &curved);
    // The hover items come after every measurement item.
    ASSERT_EQ(items.size(), drawn + 3);
    // A non-planar outline is stroked, not filled, with both of its loops. The segment gives a
    // width-4 line, and the edge kind gives a marker.
    EXPECT_EQ(describe({items.end() - 3, items.end()}),
              (std::vector<std::string>{"fill hover stroked [3,3]", "line hover w4.0 [2]",
                                        "marker hover snap1 [1]"}));

    HoverPreview flat = curved;
    flat.outlinePlanar = true;
    flat.kind.reset();  // a point without a kind gets no marker
    flat.segmentMm.reset();
    // A planar outline is filled; with no segment and no kind, the fill is the only hover item.
    EXPECT_EQ(describe(build({}, {}, {}, &flat)), std::vector<std::string>{"fill hover filled [3,3]"});
}

}  // namespace
}  // namespace qv::measure_overlay
