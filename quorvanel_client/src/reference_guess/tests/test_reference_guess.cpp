#include <gtest/gtest.h>
#include <reference_guess/reference_guess.h>

#include <cmath>
#include <limits>
#include <utility>

namespace {

using qv::BowAxis;
using qv::GuessedReference;
using qv::GuessPart;
using Parts = std::vector<GuessPart>;

// A frame plate across the ship, 10 mm thick along X with its lower X face at `x`, 10 m wide in Y.
GuessPart frameAlongX(const QString& name, double x, double yLow = -5000.0, double yHigh = 5000.0) {
    return {name, {x, yLow, 0.0}, {x + 10.0, yHigh, 3000.0}};
}

// The same part with X and Y swapped: a ship lying along Y.
GuessPart swapXY(GuessPart part) {
    std::swap(part.minMm[0], part.minMm[1]);
    std::swap(part.maxMm[0], part.maxMm[1]);
    return part;
}

Parts swapXY(const Parts& parts) {
    Parts swapped;
    for (const GuessPart& part : parts) {
        swapped.push_back(swapXY(part));
    }
    return swapped;
}

QString frameName(int n) {
    return QStringLiteral("FR%1").arg(n);
}

// Plates FR10 ... FR30, lower X face at 700 n, no longitudinals.
Parts framesRisingForward() {
    Parts parts;
    for (int n = 10; n <= 30; ++n) {
        parts.push_back(frameAlongX(frameName(n), 700.0 * n));
    }
    return parts;
}

// The same plates with frame n at -700 n, and port longitudinals L1000P, L2000P, L3000P each 12 mm
// thick from y = d to d + 12.
Parts framesRisingAftWithPortLongitudinals() {
    Parts parts;
    for (int n = 10; n <= 30; ++n) {
        parts.push_back(frameAlongX(frameName(n), -700.0 * n));
    }
    for (const int d : {1000, 2000, 3000}) {
        parts.push_back(
            {QStringLiteral("L%1P").arg(d), {-21000.0, double(d), 0.0}, {-7000.0, d + 12.0, 200.0}});
    }
    return parts;
}

qv::ShipReference expectedReference(double spacing, double frame0, bool towardStern,
                                    double longitudinal = 0.0) {
    qv::ShipReference reference;
    reference.zones = {{0, spacing}};
    reference.frame0Mm = frame0;
    reference.towardStern = towardStern;
    reference.longitudinalMm = longitudinal;
    return reference;
}

TEST(ReferenceGuess, FramesRisingTowardThePlusSideWithoutSideNames) {
    const std::optional<GuessedReference> guess = qv::guessReference(framesRisingForward());
    ASSERT_TRUE(guess.has_value());
    EXPECT_EQ(guess->bow, BowAxis::plusX);
    EXPECT_FALSE(guess->bowConfirmed);
    // Frame 0 at 0: the lower faces (700 n) win the tie with the upper ones (700 n + 10), coming first.
    EXPECT_EQ(guess->reference, expectedReference(700.0, 0.0, false));
    EXPECT_EQ(guess->firstFrame, 10);
    EXPECT_EQ(guess->lastFrame, 30);

    // The ship lying along Y.
    const std::optional<GuessedReference> alongY = qv::guessReference(swapXY(framesRisingForward()));
    ASSERT_TRUE(alongY.has_value());
    EXPECT_EQ(alongY->bow, BowAxis::plusY);
    EXPECT_FALSE(alongY->bowConfirmed);
    EXPECT_EQ(alongY->reference, expectedReference(700.0, 0.0, false));
}

TEST(ReferenceGuess, PortNamesConfirmTheBowAndFramesRiseAft) {
    const std::optional<GuessedReference> guess = qv::guessReference(framesRisingAftWithPortLongitudinals());
    ASSERT_TRUE(guess.has_value());
    EXPECT_EQ(guess->bow, BowAxis::plusX);
    EXPECT_TRUE(guess->bowConfirmed);
    EXPECT_EQ(guess->reference, expectedReference(700.0, 0.0, true, 1000.0));
    EXPECT_EQ(guess->firstFrame, 10);
    EXPECT_EQ(guess->lastFrame, 30);
    // Frame 20 of the guessed reference lies where its plate is.
    EXPECT_EQ(guess->reference.frameLabel(-700.0 * 20), QStringLiteral("FR 20"));

    // Along Y, port toward +X: the bow is -Y, and frame numbers (rising toward -Y) rise toward the bow.
    const std::optional<GuessedReference> alongY =
        qv::guessReference(swapXY(framesRisingAftWithPortLongitudinals()));
    ASSERT_TRUE(alongY.has_value());
    EXPECT_EQ(alongY->bow, BowAxis::minusY);
    EXPECT_TRUE(alongY->bowConfirmed);
    EXPECT_EQ(alongY->reference, expectedReference(700.0, 0.0, false, 1000.0));
}

TEST(ReferenceGuess, SideNamesGiveBowCentreBaseAndLongitudinalSpacing) {
    // Frames rise toward +X; the starboard names lie on +Y, so the bow is -X and frames rise aft.
    // The centre line lies at y = 250, the base line at z = -400.
    Parts parts = framesRisingForward();
    for (const int d : {1500, 3000, 4500}) {
        parts.push_back(
            {QStringLiteral("B1-L%1S").arg(d), {0.0, 250.0 + d, 0.0}, {9000.0, 250.0 + d + 12, 300.0}});
    }
    parts.push_back(
        {QStringLiteral("CL0S"), {0.0, 250.0, 0.0}, {9000.0, 262.0, 300.0}});  // no vote: distance 0
    for (const int h : {7600, 7600, 10200}) {
        parts.push_back(
            {QStringLiteral("DECK BL%1").arg(h), {0.0, -5000.0, -400.0 + h}, {9000.0, 5000.0, h - 388.0}});
    }
    const std::optional<GuessedReference> guess = qv::guessReference(parts);
    ASSERT_TRUE(guess.has_value());
    EXPECT_EQ(guess->bow, BowAxis::minusX);
    EXPECT_TRUE(guess->bowConfirmed);
    EXPECT_TRUE(guess->reference.towardStern);
    EXPECT_EQ(guess->reference.frame0Mm, 0.0);  // g = 0 at along = -x
    // With the bow on -X starboard is +Y: side = y, centre = y - d over the faces: 250 (three times).
    EXPECT_EQ(guess->reference.centreMm, 250.0);
    EXPECT_EQ(guess->reference.baseMm, -400.0);
    EXPECT_EQ(guess->reference.longitudinalMm, 1500.0);
    EXPECT_EQ(guess->reference.sideLabel(250.0 + 3000.0), QStringLiteral("CL + 3000 SANCAK"));
}

TEST(ReferenceGuess, LongitudinalSpacingNeedsTwoDistancesAndHalfAMetre) {
    struct Row {
        const char* name;
        std::vector<int> distances;
        double expected;
    } rows[] = {
        {"one distance", {1000, 1000, 1000}, 0.0},
        {"common divisor below 500", {1000, 1300}, 0.0},
        {"common divisor 500", {1000, 1500, 3000}, 500.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Parts parts = framesRisingForward();
        for (const int d : row.distances) {
            parts.push_back(
                {QStringLiteral("L%1P").arg(d), {0.0, double(d), 0.0}, {9000.0, d + 12.0, 300.0}});
        }
        const std::optional<GuessedReference> guess = qv::guessReference(parts);
        ASSERT_TRUE(guess.has_value());
        EXPECT_EQ(guess->reference.longitudinalMm, row.expected);
    }
}

TEST(ReferenceGuess, SpacingSnapsToRoundValues) {
    struct Row {
        const char* name;
        double spacing;
        double expected;
    } rows[] = {
        {"601.2 snaps to 600 (within 1.3)", 601.2, 600.0},
        {"612.7 snaps to 613 (within 0.32), not 600, 610 or 615", 612.7, 613.0},
        {"612.4 is left as it is", 612.4, 612.4},
        {"negative slopes snap too", -601.2, 600.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Three plates per frame (port, middle, starboard) so that frame 0's place is backed three times.
        Parts parts;
        for (int n = 10; n <= 14; ++n) {
            for (const double y : {-6000.0, -1000.0, 4000.0}) {
                parts.push_back(frameAlongX(frameName(n), row.spacing * n, y, y + 2000.0));
            }
        }
        const std::optional<GuessedReference> guess = qv::guessReference(parts);
        ASSERT_TRUE(guess.has_value());
        EXPECT_NEAR(guess->reference.zones.front().spacingMm, row.expected, 1e-9);
        EXPECT_EQ(guess->firstFrame, 10);
        EXPECT_EQ(guess->lastFrame, 14);
    }
}

TEST(ReferenceGuess, RejectedFrameSystems) {
    Parts twoNumbers;
    for (const int n : {10, 11, 10, 11}) {
        twoNumbers.push_back(frameAlongX(frameName(n), 700.0 * n));
    }
    Parts narrowSpacing;
    Parts wideSpacing;
    for (int n = 10; n <= 20; ++n) {
        narrowSpacing.push_back(frameAlongX(frameName(n), 150.0 * n));
        wideSpacing.push_back(frameAlongX(frameName(n), 5100.0 * n));
    }
    Parts thickPlates;
    Parts narrowPlates;
    for (int n = 10; n <= 20; ++n) {
        thickPlates.push_back({frameName(n), {700.0 * n, -5000, 0}, {700.0 * n + 61, 5000, 3000}});
        narrowPlates.push_back({frameName(n), {700.0 * n, -120, 0}, {700.0 * n + 10, 120, 3000}});
    }
    const struct {
        const char* name;
        Parts parts;
    } rows[] = {
        {"no parts", {}},
        {"two distinct frame numbers", twoNumbers},
        {"spacing 150 mm", narrowSpacing},
        {"spacing 5100 mm", wideSpacing},
        {"plates thicker than 60 mm", thickPlates},
        {"plates 240 mm wide", narrowPlates},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(qv::guessReference(row.parts).has_value());
    }
}

TEST(ReferenceGuess, ShareOfFittingFrames) {
    // Five frame numbers; plates 200 mm off the common spacing at the listed frames.
    struct Row {
        const char* name;
        std::vector<int> off;
        bool accepted;
    } rows[] = {
        {"all fit", {}, true},
        {"4 of 5 fit (80 %)", {12}, true},
        {"3 of 5 fit (60 %)", {11, 13}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Parts parts;
        for (int n = 10; n <= 14; ++n) {
            const bool off = std::find(row.off.begin(), row.off.end(), n) != row.off.end();
            parts.push_back(frameAlongX(frameName(n), 700.0 * n + (off ? 200.0 : 0.0)));
        }
        const std::optional<GuessedReference> guess = qv::guessReference(parts);
        ASSERT_EQ(guess.has_value(), row.accepted);
        if (guess) {
            EXPECT_EQ(guess->reference.zones.front().spacingMm, 700.0);
            EXPECT_EQ(guess->reference.frame0Mm, 0.0);
            EXPECT_EQ(guess->firstFrame, 10);
            EXPECT_EQ(guess->lastFrame, 14);
        }
    }
}

TEST(ReferenceGuess, FrameNamePatterns) {
    // Frames 10 and 11 are named plainly; the plate at frame 12's place carries the tested name. The
    // guess needs three frame numbers, so it succeeds exactly when the name reads as frame 12.
    const struct {
        const char* name;
        bool accepted;
    } rows[] = {
        {"FR12", true},   {"B2-FR12", true}, {"FR12 PLATE", true}, {"fr12", true},
        {"FR12P3", true}, {"FR12S1", true},  {"X_FR12_Y", true},   {"XFR12", false},
        {"FR12A", false}, {"FR1234", false}, {"FR 12", false},     {"PLATE", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Parts parts{frameAlongX(QStringLiteral("FR10"), 7000.0), frameAlongX(QStringLiteral("FR11"), 7700.0),
                    frameAlongX(QString::fromUtf8(row.name), 8400.0)};
        const std::optional<GuessedReference> guess = qv::guessReference(parts);
        ASSERT_EQ(guess.has_value(), row.accepted);
        if (guess) {
            EXPECT_EQ(guess->lastFrame, 12);
        }
    }
}

TEST(ReferenceGuess, PartsWithoutFiniteBoxesAreSkipped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each of these would count if read: a frame plate at frame 31 (its height unknown), port
    // longitudinals whose side coordinates run to infinity (votes, a centre and a spacing) and a deck.
    Parts parts = framesRisingForward();
    parts.push_back({QStringLiteral("FR31"), {700.0 * 31, -5000.0, nan}, {700.0 * 31 + 10, 5000.0, 3000.0}});
    for (const int d : {1000, 2000, 3000}) {
        parts.push_back({QStringLiteral("L%1P").arg(d), {0.0, double(d), 0.0}, {9000.0, inf, 300.0}});
    }
    for (const int h : {100, 200, 300}) {
        parts.push_back(
            {QStringLiteral("BL%1").arg(h), {-inf, -5000.0, h + 50.0}, {9000.0, 5000.0, h + 62.0}});
    }
    const std::optional<GuessedReference> guess = qv::guessReference(parts);
    ASSERT_TRUE(guess.has_value());
    EXPECT_FALSE(guess->bowConfirmed);
    EXPECT_EQ(guess->reference, expectedReference(700.0, 0.0, false));
    EXPECT_EQ(guess->firstFrame, 10);
    EXPECT_EQ(guess->lastFrame, 30);

    // Only frames with coordinates far outside any integer range: no undefined conversions, no result.
    Parts huge;
    for (int n = 10; n <= 20; ++n) {
        huge.push_back(frameAlongX(frameName(n), 1e300 * n));
    }
    EXPECT_FALSE(qv::guessReference(huge).has_value());
}

TEST(ReferenceGuess, Median) {
    EXPECT_EQ(qv::detail::_median({3.0, 1.0, 2.0}), 2.0);
    EXPECT_EQ(qv::detail::_median({4.0, 1.0, 3.0, 2.0}), 3.0) << "upper middle of an even count";
    EXPECT_EQ(qv::detail::_median({5.0}), 5.0);
    EXPECT_TRUE(std::isnan(qv::detail::_median({})));
}

TEST(ReferenceGuess, Mode) {
    struct Row {
        const char* name;
        std::vector<double> values;
        double value;
        int count;
    } rows[] = {
        {"rounded to half millimetres", {0.2, 0.3, 10.1, 9.9, 0.1}, 0.0, 2},
        {"the tie goes to the value seen first", {7.0, 5.0, 5.0, 7.0}, 7.0, 2},
        {"most frequent wins over first", {7.0, 5.0, 5.0}, 5.0, 2},
        {"halves", {0.25, 0.74, 0.5}, 0.5, 3},
        {"minus zero and zero are one value", {-0.2, 0.2}, 0.0, 2},
        {"huge values are keys like any other", {1e300, 1e300, 1.0}, 1e300, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [value, count] = qv::detail::_mode(row.values);
        EXPECT_EQ(value, row.value);
        EXPECT_EQ(count, row.count);
    }
    EXPECT_EQ(qv::detail::_mode({}).second, 0);
}

TEST(ReferenceGuess, GreatestCommonDivisor) {
    EXPECT_EQ(qv::detail::_gcd(1000, 3000), 1000);
    EXPECT_EQ(qv::detail::_gcd(3000, 1000), 1000);
    EXPECT_EQ(qv::detail::_gcd(-12, 18), 6);
    EXPECT_EQ(qv::detail::_gcd(0, 7), 7);
    EXPECT_EQ(qv::detail::_gcd(0, 0), 0);
}

}  // namespace
