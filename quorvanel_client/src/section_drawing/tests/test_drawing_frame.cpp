#include "section_drawing/drawing_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using qv::BowAxis;
using qv::DrawingFrame;
using Vec3 = DrawingFrame::Vec3;

// Ship axes come from cos/sin of quarter turns, which are off zero by about 6e-17.
constexpr double kTrigSlack = 1e-12;

struct FrameRow {
    const char* name;
    Vec3 normal;
    std::optional<BowAxis> bow;
    Vec3 h, v;
    const char *hName, *hAxis, *vName, *vAxis;
};

void expectVec(const Vec3& actual, const Vec3& expected)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], kTrigSlack) << "component " << i;
}

TEST(DrawingFrame, OfPlanes)
{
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

} // namespace
