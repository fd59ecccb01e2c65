// Section cuts: normals, planes for the viewport, angles of a normal, the cuts that adding a section
// makes, equality with its hash and the text form.
#include <gtest/gtest.h>
#include <section/section_cut.h>

#include <cmath>
#include <numbers>
#include <unordered_set>

namespace {

using qv::SectionCut;
using Vec3 = SectionCut::Vec3;

void expectNear(const Vec3& actual, const Vec3& expected) {
    // Compares component by component within 1e-12 and names the failing component.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << "component " << i;
}

TEST(SectionCut, NormalTurnsAndTiltsAboutTheOtherAxesInOrder) {
    struct Case {
        int axis;
        double turn, tilt;
        Vec3 normal;
    };
    const double h = std::sqrt(0.5);
    // Turn and tilt go to the two other axes in increasing order, and 45° contributes tan 45° = 1
    // before normalising, hence √0.5 in the expected normals.
    const Case cases[] = {
        {2, 0, 0, {0, 0, 1}},    {0, 0, 0, {1, 0, 0}}, {1, 45, 0, {h, h, 0}},  // a Y cut turns toward X
        {1, 0, 45, {0, h, h}},                                                 // and tilts toward Z
        {0, 45, 0, {h, h, 0}},                                                 // an X cut turns toward Y
        {0, 0, -45, {h, 0, -h}},                                               // and tilts toward Z
        {2, 0, 45, {0, h, h}},                                                 // a Z cut tilts toward Y
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " turn " << c.turn << " tilt " << c.tilt);
        const SectionCut cut(c.axis, 0, false, c.turn, c.tilt);
        expectNear(cut.normal(), c.normal);
        // The normal always leans to the positive side of the cut's axis, whatever the angles.
        EXPECT_GT(cut.normal()[c.axis], 0);
    }
}

TEST(SectionCut, PlaneIsInSceneMetresAndFlippingKeepsTheOtherSide) {
    const SectionCut cut(0, 5000, false, 0, 0, {7, 8, 9});
    const auto plane = cut.plane({1000, 0, 0});
    // The offset is (5000 - 1000) / 1000 = 4 m, and the pivot plays no part for a straight cut.
    EXPECT_EQ(plane, (std::array<double, 4>{1, 0, 0, -4}));
    SectionCut::Changes flip;
    flip.flipped = true;
    const auto flipped = cut.copyWith(flip).plane({1000, 0, 0});
    EXPECT_EQ(flipped, (std::array<double, 4>{-1, 0, 0, 4}));

    // An oblique cut passes through its point: the pivot with the position on the axis.
    const SectionCut oblique(2, 3000, false, 20, -35, {1500, -400, 99999});
    // The pivot's Z of 99999 is replaced by the position 3000.
    expectNear(oblique.pointMm(), {1500, -400, 3000});
    const Vec3 origin{100, 200, 300};
    const auto p = oblique.plane(origin);
    const Vec3 point = oblique.pointMm();
    // Evaluates the plane at the point converted to scene metres, which must give zero.
    const double onPlane = p[0] * (point[0] - origin[0]) / 1000 + p[1] * (point[1] - origin[1]) / 1000 +
                           p[2] * (point[2] - origin[2]) / 1000 + p[3];
    EXPECT_NEAR(onPlane, 0, 1e-12);
    // Beyond the plane along the normal is removed (positive value) unless flipped.
    const Vec3 n = oblique.normal();
    // One metre along the unit normal from the point gives exactly 1.
    const double beyond = p[0] * ((point[0] - origin[0]) / 1000 + n[0]) +
                          p[1] * ((point[1] - origin[1]) / 1000 + n[1]) +
                          p[2] * ((point[2] - origin[2]) / 1000 + n[2]) + p[3];
    EXPECT_NEAR(beyond, 1, 1e-12);
}

TEST(SectionCut, AnglesOfANormal) {
    struct Case {
        Vec3 normal;
        int axis;
        double turn, tilt;
    };
    // (0, 0.1, 1) is dominated by Z, whose tilt axis is Y, so the tilt is atan(0.1 / 1).
    const double tilt571 = std::atan(0.1) * 180 / std::numbers::pi;
    // (0, 0.01, 1) lies about 0.57° off Z, below the one-degree threshold.
    const Case cases[] = {
        {{0, 0.01, 1}, 2, 0, 0},       // within one degree: straight
        {{0, 0.1, 1}, 2, 0, tilt571},  // about 5.71 degrees of tilt
        {{1, 1, 0}, 0, 45, 0},         // a tie goes to X
        {{0, 1, 1}, 1, 0, 45},         // Y before Z
        {{0, 0, 0}, 0, 0, 0},          // no direction
        {{0, 0, -1}, 2, 0, 0},         // the negative side is the same plane direction
        {{-1, 0.5, 0}, 0, std::atan(-0.5) * 180 / std::numbers::pi, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.normal[0] << ", " << c.normal[1] << ", " << c.normal[2]);
        const auto angles = SectionCut::anglesOf(c.normal);
        EXPECT_EQ(angles.axis, c.axis);
        EXPECT_NEAR(angles.turnDeg, c.turn, 1e-9);
        EXPECT_NEAR(angles.tiltDeg, c.tilt, 1e-9);
    }
    // The angles reproduce the normal's direction.
    const Vec3 v{0.3, 2, -0.7};
    const auto angles = SectionCut::anglesOf(v);
    // The round trip holds because v's dominant component, Y, is positive, as normal() always
    // makes it.
    const Vec3 n = SectionCut(angles.axis, 0, false, angles.turnDeg, angles.tiltDeg).normal();
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    expectNear(n, {v[0] / length, v[1] / length, v[2] / length});
}

TEST(SectionCut, SuccessiveAdditionsHalveTowardTheKeptEnd) {
    const Vec3 min{0, 0, 0};
    const Vec3 max{100, 40, 20};
    std::vector<SectionCut> cuts;
    // With no cuts yet, the result is the middle of the box on X, pivoted at the box centre (50,
    // 20, 10).
    const SectionCut first = SectionCut::next(cuts, min, max);
    EXPECT_EQ(first, SectionCut(0, 50, false, 0, 0, {50, 20, 10}));
    EXPECT_EQ(first.pivotMm(), (Vec3{50, 20, 10}));
    cuts.push_back(first);
    // The first cut kept the minimum side, so the next one moves half-way toward 0 and flips.
    const SectionCut second = SectionCut::next(cuts, min, max);
    EXPECT_EQ(second.axis(), 0);
    EXPECT_EQ(second.positionMm(), 25);
    EXPECT_TRUE(second.flipped());
    cuts.push_back(second);
    // The flipped cut at 25 keeps the maximum side, giving (25 + 100) / 2 = 62.5, unflipped again.
    const SectionCut third = SectionCut::next(cuts, min, max);
    EXPECT_EQ(third.positionMm(), 62.5);
    EXPECT_FALSE(third.flipped());

    // Axis, turn, tilt and pivot of the last cut are kept.
    const SectionCut last(2, 10, true, 5, 6, {1, 2, 3});
    // A flipped Z cut at 10 in a box ending at Z 20 moves to 15 and becomes unflipped.
    const SectionCut after = SectionCut::next({last}, min, max);
    EXPECT_EQ(after.axis(), 2);
    EXPECT_EQ(after.positionMm(), 15);  // half-way to the maximum, which a flipped cut keeps
    EXPECT_FALSE(after.flipped());
    EXPECT_EQ(after.turnDeg(), 5);
    EXPECT_EQ(after.tiltDeg(), 6);
    EXPECT_EQ(after.pivotMm(), (Vec3{1, 2, 3}));

    // The middle on Y of 0 to 40 is 20.
    const SectionCut onY = SectionCut::middle(min, max, 1);
    EXPECT_EQ(onY.axis(), 1);
    EXPECT_EQ(onY.positionMm(), 20);
}

TEST(SectionCut, EqualityComparesThePivotOnlyForObliqueCuts) {
    struct Case {
        SectionCut a, b;
        bool equal;
    };
    // Pivot differences on the cut's own axis never matter, and off-axis ones matter only when
    // turn or tilt is set. Exact double comparison tells 5 from 5.0000001, while 0.0 equals -0.0.
    const Case cases[] = {
        {SectionCut(0, 5, false, 0, 0, {1, 2, 3}), SectionCut(0, 5, false, 0, 0, {9, 9, 9}), true},
        {SectionCut(0, 5, false, 10, 0, {1, 2, 3}), SectionCut(0, 5, false, 10, 0, {9, 2, 3}), true},
        {SectionCut(0, 5, false, 10, 0, {1, 2, 3}), SectionCut(0, 5, false, 10, 0, {1, 2, 4}), false},
        {SectionCut(1, 5, false, 0, 10, {1, 2, 3}), SectionCut(1, 5, false, 0, 10, {1, 7, 3}), true},
        {SectionCut(0, 5), SectionCut(1, 5), false},
        {SectionCut(0, 5), SectionCut(0, 5, true), false},
        {SectionCut(0, 5), SectionCut(0, 5.0000001), false},
        {SectionCut(0, 0.0), SectionCut(0, -0.0), true},
        {SectionCut(0, 1, false, 0.0, -0.0), SectionCut(0, 1, false, -0.0, 0.0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.toString().toStdString() + " vs " + c.b.toString().toStdString());
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
        // Equal cuts must hash alike, or hashed containers would keep both.
        if (c.equal) {
            EXPECT_EQ(c.a.hash(), c.b.hash());
        }
    }
}

TEST(SectionCut, SignedZerosFallIntoOneHashBucket) {
    std::unordered_set<SectionCut> cuts;
    cuts.insert(SectionCut(2, 0.0, false, 0.0, 0.0));
    // This cut compares equal and hashes alike, so the set treats it as a duplicate.
    cuts.insert(SectionCut(2, -0.0, false, -0.0, -0.0));
    EXPECT_EQ(cuts.size(), 1u);
    // The flipped flag differs, so this cut becomes a second element.
    cuts.insert(SectionCut(2, 0.0, true));
    EXPECT_EQ(cuts.size(), 2u);
}

TEST(SectionCut, TextForm) {
    // Shortest number text prints 5000 without decimals and 62.5 as it is.
    EXPECT_EQ(SectionCut(0, 5000).toString(), QStringLiteral("SectionCut(X = 5000 mm)"));
    EXPECT_EQ(SectionCut(1, 62.5, true).toString(), QStringLiteral("SectionCut(Y = 62.5 mm, flipped)"));
    // The oblique part appears because turn is 10, and tilt 0° is then printed as well.
    EXPECT_EQ(SectionCut(2, -10, false, 10, 0, {1, 2.5, 3}).toString(),
              QStringLiteral("SectionCut(Z = -10 mm, turn 10°, tilt 0°, pivot [1, 2.5, 3])"));
}

TEST(SectionCut, CopyWithKeepsTheAxis) {
    const SectionCut cut(1, 5, false, 0, 0, {1, 2, 3});
    SectionCut::Changes changes;
    changes.pivotMm = Vec3{4, 5, 6};
    changes.positionMm = 8;
    changes.turnDeg = 3;
    // Changes has no axis member, so the axis stays 1. Tilt and flipped, left unset, keep their
    // values too.
    const SectionCut copy = cut.copyWith(changes);
    EXPECT_EQ(copy.axis(), 1);
    EXPECT_EQ(copy.positionMm(), 8);
    EXPECT_EQ(copy.turnDeg(), 3);
    EXPECT_EQ(copy.tiltDeg(), 0);
    EXPECT_FALSE(copy.flipped());
    EXPECT_EQ(copy.pivotMm(), (Vec3{4, 5, 6}));
}

}  // namespace
