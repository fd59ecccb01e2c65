/*
 * Checks DrawingFrame::of and DrawingFrame::directionName. DrawingFrame::of turns a plane normal
 * and an optional bow axis into unit drawing axes h and v, each with a direction word and an axis
 * word. DrawingFrame::directionName names a vector by its largest ship component. The early tables
 * give model vectors for a single bow, and vectors are compared component by component within
 * kTrigSlack. The later tests write each row in ship parts (forward, starboard, up) and map it
 * through modelOf for every entry of kBows. The same row must therefore give the same words and
 * the same ship-part axes whichever model axis the bow lies along.
 */
#include "section_drawing/drawing_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using qv::BowAxis;
using qv::DrawingFrame;
using Vec3 = DrawingFrame::Vec3;

// Room for the rounding of normalising and crossing unit vectors (a few ulp); far below any mirror.
constexpr double kTrigSlack = 1e-12;

struct FrameRow {
    const char* name;
    Vec3 normal;
    std::optional<BowAxis> bow;
    Vec3 h, v;
    const char *hName, *hAxis, *vName, *vAxis;
};

// Each component is checked on its own so that a failure names its index.
void expectVec(const Vec3& actual, const Vec3& expected)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], kTrigSlack) << "component " << i;
}

TEST(DrawingFrame, OfPlanes)
{
    // The 20° normal is (c20, s20, 0). Its expected h, (s20, -c20, 0), gives the dot product
    // c20·s20 − s20·c20 = 0, so h lies in the plane.
    const double c20 = std::cos(20 * std::numbers::pi / 180), s20 = std::sin(20 * std::numbers::pi / 180);
    const FrameRow rows[] = {
        {"transverse, bow +X: starboard right", {1, 0, 0}, BowAxis::plusX, {0, -1, 0}, {0, 0, 1}, "SANCAK", "Enine", "ÜST", "Yükseklik"},
        {"level looking down: bow right, port up", {0, 0, -1}, BowAxis::plusX, {1, 0, 0}, {0, 1, 0}, "BAŞ", "Boyuna", "İSKELE", "Enine"},
        {"level looking up: same axes", {0, 0, 1}, BowAxis::plusX, {1, 0, 0}, {0, 1, 0}, "BAŞ", "Boyuna", "İSKELE", "Enine"},
        {"turned 20 degrees: horizontal fallback word", {c20, s20, 0}, BowAxis::plusX, {s20, -c20, 0}, {0, 0, 1}, "SANCAK", "Yatay", "ÜST", "Yükseklik"},
        {"longitudinal, bow +X: bow right", {0, 1, 0}, BowAxis::plusX, {1, 0, 0}, {0, 0, 1}, "BAŞ", "Boyuna", "ÜST", "Yükseklik"},
        {"transverse, bow +Y: starboard is +X", {0, 1, 0}, BowAxis::plusY, {1, 0, 0}, {0, 0, 1}, "SANCAK", "Enine", "ÜST", "Yükseklik"},
        {"no bow axis: model words", {1, 0, 0}, std::nullopt, {0, -1, 0}, {0, 0, 1}, "\u2212Y", "Y", "+Z", "Z"},
        {"no bow axis, level", {0, 0, 1}, std::nullopt, {1, 0, 0}, {0, 1, 0}, "+X", "X", "+Y", "Y"},
        {"no bow axis, turned: fallback words", {c20, s20, 0}, std::nullopt, {s20, -c20, 0}, {0, 0, 1}, "\u2212Y", "Yatay", "+Z", "Z"},
    };
    for (const FrameRow& row : rows) {
        SCOPED_TRACE(row.name);
        const DrawingFrame f = DrawingFrame::of(row.normal, row.bow);
        expectVec(f.h, row.h);
        expectVec(f.v, row.v);
        EXPECT_EQ(f.hName, QString::fromUtf8(row.hName));
        EXPECT_EQ(f.hAxis, QString::fromUtf8(row.hAxis));
        EXPECT_EQ(f.vName, QString::fromUtf8(row.vName));
        EXPECT_EQ(f.vAxis, QString::fromUtf8(row.vAxis));
    }
}

TEST(DrawingFrame, TiltedPlaneKeepsUnitAxesInThePlane)
{
    // len = √1.34 normalises (1, 0.5, 0.3). The dot products then test unit length, lying in the
    // plane and orthogonality.
    const double len = std::sqrt(1.0 + 0.25 + 0.09);
    const Vec3 n{1 / len, 0.5 / len, 0.3 / len};
    const DrawingFrame f = DrawingFrame::of(n, BowAxis::minusX);
    auto dot = [](const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    EXPECT_NEAR(dot(f.h, f.h), 1, kTrigSlack);
    EXPECT_NEAR(dot(f.v, f.v), 1, kTrigSlack);
    EXPECT_NEAR(dot(f.h, n), 0, kTrigSlack);
    EXPECT_NEAR(dot(f.v, n), 0, kTrigSlack);
    EXPECT_NEAR(dot(f.h, f.v), 0, kTrigSlack);
    EXPECT_GT(f.v[2], 0); // up stays up
    // Bow along -X: starboard is +Y, and a transverse-ish plane shows starboard to the right.
    EXPECT_GT(f.h[1], 0);
}

struct NameRow {
    const char* name;
    Vec3 vector;
    BowAxis bow;
    const char* word;
};

TEST(DrawingFrame, DirectionName)
{
    // When two parts tie in size, the forward word comes before starboard, and starboard before
    // up. The sign picks the word: (-1, 1, 0) ties aft and port and gives "KIÇ".
    const NameRow rows[] = {
        {"forward", {1, 0, 0}, BowAxis::plusX, "BAŞ"},
        {"aft", {-1, 0, 0}, BowAxis::plusX, "KIÇ"},
        {"starboard is -Y with bow +X", {0, -1, 0}, BowAxis::plusX, "SANCAK"},
        {"port", {0, 1, 0}, BowAxis::plusX, "İSKELE"},
        {"up", {0.1, 0.1, 0.9}, BowAxis::plusX, "ÜST"},
        {"down", {0, 0, -1}, BowAxis::plusX, "ALT"},
        {"tie forward and starboard: forward wins", {1, -1, 0}, BowAxis::plusX, "BAŞ"},
        {"tie aft and port: forward word, negative", {-1, 1, 0}, BowAxis::plusX, "KIÇ"},
        {"tie starboard and up: starboard wins", {0, -1, 1}, BowAxis::plusX, "SANCAK"},
        {"bow +Y: +Y is forward", {0, 1, 0}, BowAxis::plusY, "BAŞ"},
        {"bow -Y: starboard is -X", {-1, 0, 0}, BowAxis::minusY, "SANCAK"},
        {"zero vector takes the first word", {0, 0, 0}, BowAxis::plusX, "BAŞ"},
    };
    for (const NameRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DrawingFrame::directionName(row.vector, row.bow), QString::fromUtf8(row.word));
    }
}

// The four bow directions with their ship axes written out: forward along the bow, starboard the bow
// turned by -90 degrees about +Z.
struct Bow {
    const char* name;
    BowAxis axis;
    Vec3 forward, starboard;
};

// Each starboard vector is the bow turned by -90° about +Z, (x, y) → (y, −x). Bow +X (1, 0, 0)
// thus gives (0, −1, 0), and bow +Y gives (1, 0, 0).
constexpr Bow kBows[] = {
    {"bow +X", BowAxis::plusX, {1, 0, 0}, {0, -1, 0}},
    {"bow +Y", BowAxis::plusY, {0, 1, 0}, {1, 0, 0}},
    {"bow -X", BowAxis::minusX, {-1, 0, 0}, {0, 1, 0}},
    {"bow -Y", BowAxis::minusY, {0, -1, 0}, {-1, 0, 0}},
};

// A vector given by its forward, starboard and up parts, in model axes for one bow.
Vec3 modelOf(const Vec3& ship, const Bow& bow)
{
    // Forward and starboard parts go along the bow's vectors, and up always maps to model Z. Ship
    // (0, 1, 0) with bow +Y gives model (1, 0, 0).
    Vec3 m;
    for (int i = 0; i < 3; ++i)
        m[i] = ship[0] * bow.forward[i] + ship[1] * bow.starboard[i] + (i == 2 ? ship[2] : 0.0);
    return m;
}

// Ties between ship components are decided by the order forward, starboard, up, for every bow: the
// words depend on the ship parts only, never on which model axis the bow lies along.
TEST(DrawingFrame, DirectionNameTiesForEveryBow)
{
    // The row {0.6, 0.8, 0} has a larger starboard part and gives "SANCAK", and its negation gives
    // "İSKELE". An equal starboard and up, as in {0, 1, 1}, goes to starboard.
    const struct {
        Vec3 ship; // forward, starboard, up
        const char* word;
    } rows[] = {
        {{1, 1, 0}, "BAŞ"},      {{1, -1, 0}, "BAŞ"},     {{-1, 1, 0}, "KIÇ"},   {{-1, -1, 0}, "KIÇ"},
        {{0, 1, 1}, "SANCAK"},   {{0, -1, 1}, "İSKELE"},  {{0, 1, -1}, "SANCAK"}, {{0, -1, -1}, "İSKELE"},
        {{1, 0, 1}, "BAŞ"},      {{-1, 0, -1}, "KIÇ"},    {{1, 1, 1}, "BAŞ"},    {{-1, -1, 1}, "KIÇ"},
        {{0, 0, 1}, "ÜST"},      {{0, 0, -1}, "ALT"},     {{0, 0, 0}, "BAŞ"},    {{0.6, 0.8, 0}, "SANCAK"},
        {{-0.6, -0.8, 0}, "İSKELE"},
    };
    for (const Bow& bow : kBows) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(bow.name) + ", ship parts " + std::to_string(row.ship[0]) + " " +
                         std::to_string(row.ship[1]) + " " + std::to_string(row.ship[2]));
            EXPECT_EQ(DrawingFrame::directionName(modelOf(row.ship, bow), bow.axis), QString::fromUtf8(row.word));
        }
    }
}

// Planes given in ship parts give the same drawing, in ship parts, for every bow. The diagonal planes
// are the ties of the right reference (|f·n| = |s·n|: transverse) and of the direction words.
TEST(DrawingFrame, FramesForEveryBow)
{
    // a = √0.5 gives the unit diagonals. For the tilted diagonal, v = (−r6, −r6, 2·r6) has length
    // 1 and dot product r3·r6·(−1 − 1 + 2) = 0 with the normal. Its h (−a, a, 0) ties aft with
    // starboard and is named "KIÇ".
    const double a = std::sqrt(0.5);
    const double r3 = 1 / std::sqrt(3.0), r6 = 1 / std::sqrt(6.0);
    const double c20 = std::cos(20 * std::numbers::pi / 180), s20 = std::sin(20 * std::numbers::pi / 180);
    const struct {
        const char* name;
        Vec3 normal, h, v; // ship parts
        const char *hName, *hAxis, *vName, *vAxis;
    } rows[] = {
        {"transverse", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, "SANCAK", "Enine", "ÜST", "Yükseklik"},
        {"longitudinal", {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, "BAŞ", "Boyuna", "ÜST", "Yükseklik"},
        {"level", {0, 0, 1}, {1, 0, 0}, {0, -1, 0}, "BAŞ", "Boyuna", "İSKELE", "Enine"},
        {"diagonal forward-starboard", {a, a, 0}, {-a, a, 0}, {0, 0, 1}, "KIÇ", "Yatay", "ÜST", "Yükseklik"},
        {"diagonal forward-port", {a, -a, 0}, {a, a, 0}, {0, 0, 1}, "BAŞ", "Yatay", "ÜST", "Yükseklik"},
        {"diagonal aft-starboard", {-a, a, 0}, {a, a, 0}, {0, 0, 1}, "BAŞ", "Yatay", "ÜST", "Yükseklik"},
        {"diagonal aft-port", {-a, -a, 0}, {-a, a, 0}, {0, 0, 1}, "KIÇ", "Yatay", "ÜST", "Yükseklik"},
        {"tilted diagonal", {r3, r3, r3}, {-a, a, 0}, {-r6, -r6, 2 * r6}, "KIÇ", "Yatay", "ÜST", "Dikey"},
        {"turned 20 degrees", {c20, -s20, 0}, {s20, c20, 0}, {0, 0, 1}, "SANCAK", "Yatay", "ÜST", "Yükseklik"},
    };
    for (const Bow& bow : kBows) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(bow.name) + ", " + row.name);
            // The normal and both expected axes go through the same modelOf. A match therefore
            // means the frame agrees in ship parts for this bow.
            const DrawingFrame f = DrawingFrame::of(modelOf(row.normal, bow), bow.axis);
            expectVec(f.h, modelOf(row.h, bow));
            expectVec(f.v, modelOf(row.v, bow));
            EXPECT_EQ(f.hName, QString::fromUtf8(row.hName));
            EXPECT_EQ(f.hAxis, QString::fromUtf8(row.hAxis));
            EXPECT_EQ(f.vName, QString::fromUtf8(row.vName));
            EXPECT_EQ(f.vAxis, QString::fromUtf8(row.vAxis));
        }
    }
}

} // namespace
