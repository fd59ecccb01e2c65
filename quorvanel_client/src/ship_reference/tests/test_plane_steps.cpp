/*
 * Tests ShipReference::stepPlane, which moves a position on one model axis to the next or the
 * previous reference plane: height levels above the base line, frame planes along the ship and
 * longitudinal lines beside the centre line. Each test runs every row under all four bow axes. The
 * kBows table gives, for each bow, the model axis and sign that run along the ship and across it,
 * so rows are written in ship terms and mirrored into model coordinates. A position 0.3 mm off a
 * plane counts as on it, while 0.6 mm off does not.
 */
#include <gtest/gtest.h>
#include <ship_reference/ship_reference.h>

#include <cmath>
#include <limits>

namespace {

using qv::BowAxis;
using qv::ShipReference;

// Steps land on positions computed by a multiplication and a division by +-1.
constexpr double kStepSlackMm = 1e-9;

// Axis 2 is height, which no bow changes. These rows expect levels 100 mm apart counted from
// baseMm, so b + 1234 steps forward to b + 1300 and back to b + 1200. A position counted as on b +
// 1300 steps past it both ways, to b + 1400 and b + 1200.
TEST(PlaneSteps, HeightLevels) {
    ShipReference reference;
    reference.baseMm = 250.0;
    const double b = reference.baseMm;
    struct Row {
        const char* name;
        double from;
        double forward;
        double back;
    } rows[] = {
        {"between levels", b + 1234.0, b + 1300.0, b + 1200.0},
        {"0.3 mm below a level counts as on it", b + 1300.0 - 0.3, b + 1400.0, b + 1200.0},
        {"0.3 mm above a level counts as on it", b + 1300.0 + 0.3, b + 1400.0, b + 1200.0},
        {"on a level", b + 1300.0, b + 1400.0, b + 1200.0},
        {"0.6 mm below a level does not", b + 1300.0 - 0.6, b + 1300.0, b + 1200.0},
        {"below the base line", b - 150.0, b - 100.0, b - 200.0},
    };
    for (const BowAxis bow : {BowAxis::plusX, BowAxis::plusY, BowAxis::minusX, BowAxis::minusY}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(qv::label(bow)) + " " + row.name);
            EXPECT_NEAR(reference.stepPlane(2, bow, 1, row.from), row.forward, kStepSlackMm);
            EXPECT_NEAR(reference.stepPlane(2, bow, -1, row.from), row.back, kStepSlackMm);
            // A step count of 0 gives the same result as -1: the plane below.
            EXPECT_NEAR(reference.stepPlane(2, bow, 0, row.from), row.back, kStepSlackMm) << "0 steps back";
        }
    }
}

// The model axis that runs along the ship for a bow, and the sign of along-ship on it.
struct BowCase {
    // Index of the model axis (0 for x, 1 for y) that runs along the ship for this bow.
    BowAxis bow;
    int alongAxis;
    // +1 when along-ship grows with the model coordinate, -1 when it shrinks.
    double alongSign;
    int sideAxis;
    // Sign of the starboard direction on sideAxis. With the bow on +x, starboard lies toward -y.
    double sideSign;
};
const BowCase kBows[] = {
    {BowAxis::plusX, 0, 1.0, 1, -1.0},
    {BowAxis::plusY, 1, 1.0, 0, 1.0},
    {BowAxis::minusX, 0, -1.0, 1, 1.0},
    {BowAxis::minusY, 1, -1.0, 0, -1.0},
};

// These rows expect frames 600 mm apart. 300 mm past frame 12 lies halfway, so a back step lands
// on 12 itself, while 599.7 mm past lies within slack of frame 13. The sternward copy repeats
// every row with frame numbers rising the other way.
TEST(PlaneSteps, FramePlanesFollowFrameNumbers) {
    ShipReference bowward;
    bowward.frame0Mm = 1000.0;
    ShipReference sternward = bowward;
    sternward.towardStern = true;
    struct Row {
        const char* name;
        double pastFrame12;  // distance past frame 12 in the frame-number direction
        int forward;
        int back;
    } rows[] = {
        {"0.3 mm before frame 12 counts as on it", -0.3, 13, 11},
        {"0.3 mm past frame 12", 0.3, 13, 11},
        {"on frame 12", 0.0, 13, 11},
        {"300 mm past frame 12 steps back onto it", 300.0, 13, 12},
        {"0.6 mm past frame 12 steps back onto it", 0.6, 13, 12},
        {"599.7 mm past frame 12 counts as on frame 13", 599.7, 14, 12},
    };
    for (const ShipReference& reference : {bowward, sternward}) {
        // s turns "past frame 12" into the direction in which frame numbers rise, which is
        // negative along-ship when they rise toward the stern.
        const double s = reference.towardStern ? -1.0 : 1.0;
        for (const BowCase& bow : kBows) {
            for (const Row& row : rows) {
                SCOPED_TRACE(std::string(qv::label(bow.bow)) + (reference.towardStern ? " sternward " : " ") +
                             row.name);
                const double along = reference.frameMm(12) + s * row.pastFrame12;
                // alongSign maps the along-ship distance onto the model axis, and the expected
                // planes are mapped the same way.
                const double position = along * bow.alongSign;
                EXPECT_NEAR(reference.stepPlane(bow.alongAxis, bow.bow, 1, position),
                            reference.frameMm(row.forward) * bow.alongSign, kStepSlackMm);
                EXPECT_NEAR(reference.stepPlane(bow.alongAxis, bow.bow, -1, position),
                            reference.frameMm(row.back) * bow.alongSign, kStepSlackMm);
            }
        }
    }
}

// Lines lie every longitudinalMm on both sides of centreMm. With no spacing set, a step moves 500
// mm: from 100 to 600 forward and to -400 back.
TEST(PlaneSteps, LongitudinalLines) {
    ShipReference noSpacing;
    noSpacing.centreMm = 100.0;
    ShipReference spaced = noSpacing;
    spaced.longitudinalMm = 700.0;
    struct Row {
        const char* name;
        ShipReference reference;
        double side;
        double forward;  // toward starboard
        double back;
    } rows[] = {
        {"500 mm from the centre line without a spacing", noSpacing, 100.0, 600.0, -400.0},
        {"between lines", spaced, 100.0 + 1000.0, 100.0 + 1400.0, 100.0 + 700.0},
        {"0.3 mm before a line counts as on it", spaced, 100.0 + 1400.0 - 0.3, 100.0 + 2100.0, 100.0 + 700.0},
        {"0.3 mm past a line counts as on it", spaced, 100.0 + 1400.0 + 0.3, 100.0 + 2100.0, 100.0 + 700.0},
        {"port side", spaced, 100.0 - 1000.0, 100.0 - 700.0, 100.0 - 1400.0},
    };
    for (const BowCase& bow : kBows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(qv::label(bow.bow)) + " " + row.name);
            // The side distance is given toward starboard and turned into the model coordinate
            // with sideSign. The expected values below are turned the same way.
            const double position = row.side * bow.sideSign;
            EXPECT_NEAR(row.reference.stepPlane(bow.sideAxis, bow.bow, 1, position),
                        row.forward * bow.sideSign, kStepSlackMm);
            EXPECT_NEAR(row.reference.stepPlane(bow.sideAxis, bow.bow, -1, position), row.back * bow.sideSign,
                        kStepSlackMm);
        }
    }
}

// Positions that map to no frame are returned unchanged. 1e12 mm lies far past the frame limit,
// and with a 1e-300 mm spacing, 1000 mm is about 1e303 frames from frame 0. NaN comes back as NaN
// on every axis.
TEST(PlaneSteps, PositionsWithoutFrameStayPut) {
    ShipReference reference;
    ShipReference tinySpacing;
    tinySpacing.zones = {{0, 1e-300}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const BowCase& bow : kBows) {
        SCOPED_TRACE(qv::label(bow.bow));
        EXPECT_EQ(reference.stepPlane(bow.alongAxis, bow.bow, 1, 1e12), 1e12);
        EXPECT_EQ(reference.stepPlane(bow.alongAxis, bow.bow, -1, -1e12), -1e12);
        EXPECT_EQ(tinySpacing.stepPlane(bow.alongAxis, bow.bow, 1, 1000.0), 1000.0);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_TRUE(std::isnan(reference.stepPlane(axis, bow.bow, 1, nan)));
        }
    }
    // The last frame still steps onto the one after it (a frame number within reach of the limit).
    EXPECT_NEAR(reference.stepPlane(0, BowAxis::plusX, 1, 100000 * 600.0), 100001 * 600.0, kStepSlackMm);
}

}  // namespace
