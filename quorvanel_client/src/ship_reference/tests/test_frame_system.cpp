/*
 * Checks the frame system of ShipReference. It covers frame positions, the frame and remainder
 * found for a position, and positions that have no frame. It also covers repeated and unsorted
 * zone starts, plus a randomised comparison of the library against a slow frame-by-frame walk.
 * Table rows carry names passed to SCOPED_TRACE, so a failure names its case.
 */
#include <gtest/gtest.h>
#include <ship_reference/ship_reference.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>

namespace {

using qv::FrameAt;
using qv::FrameZone;
using qv::ShipReference;

// The frame rules written out frame by frame, as plainly as they read: the spacing of frame n is that
// of the last zone starting at or before n (the first zone below all of them), offsets are sums of
// those spacings, and the frame of a position is found by walking from an estimate. Slow, and only
// usable for positions a modest number of frames from frame 0; the library must agree with it.
namespace walk {

// Keeps the last zone in list order whose start is at or below n, so it expects zones sorted by
// start and at least one zone for front().
double spacingAt(const std::vector<FrameZone>& zones, int n) {
    double spacing = zones.front().spacingMm;
    for (const FrameZone& zone : zones) {
        if (zone.from <= n) {
            spacing = zone.spacingMm;
        }
    }
    return spacing;
}

// For n >= 0 it sums the spacings of frames 0..n-1. A negative n sums frames n..-1 and negates, so
// n = -2 at 600 mm gives -1200.
double offsetOf(const std::vector<FrameZone>& zones, int n) {
    double sum = 0.0;
    if (n >= 0) {
        for (int i = 0; i < n; ++i) {
            sum += spacingAt(zones, i);
        }
        return sum;
    }
    for (int i = n; i <= -1; ++i) {
        sum += spacingAt(zones, i);
    }
    return -sum;
}

// c is the distance from frame 0 in the direction frame numbers rise. The first estimate uses the
// first zone's spacing and is clamped before the cast, so a huge c cannot overflow int.
FrameAt frameAt(const ShipReference& reference, double along) {
    const double s = reference.towardStern ? -1.0 : 1.0;
    const double c = s * (along - reference.frame0Mm);
    int n =
        static_cast<int>(std::clamp(std::floor(c / reference.zones.front().spacingMm), -100000.0, 100000.0));
    double d = offsetOf(reference.zones, n);
    // Steps down until frame n starts at or before c; the 1e-6 mm slack lets a position just short
    // of a frame count as on it.
    while (d > c + 1e-6) {
        n = n - 1;
        d = d - spacingAt(reference.zones, n);
    }
    // Steps up while the next frame starts at or before c, with the same slack. A position up to
    // 1e-6 mm short of frame n+1 lands on n+1 with a tiny negative difference, which max clamps to
    // 0.
    while (d + spacingAt(reference.zones, n) <= c + 1e-6) {
        d = d + spacingAt(reference.zones, n);
        n = n + 1;
    }
    return {n, std::max(0.0, c - d)};
}

}  // namespace walk

// The closed form and the walk add the same spacings in a different grouping; over the few hundred
// frames compared here their sums differ by far less than this.
constexpr double kSumSlackMm = 1e-6;

// The rows rely on the default: one 600 mm zone from frame 0, with frame 0 at 0.
ShipReference single600() {
    return ShipReference{};
}

// 600 mm for frames 0 to 24 and 700 mm from frame 25, so frame 25 lies at 15000 and frame 27 at
// 16400.
ShipReference twoZones() {
    ShipReference reference;
    reference.zones = {{0, 600.0}, {25, 700.0}};
    return reference;
}

TEST(FrameSystem, FramePositions) {
    ShipReference towardStern = single600();
    towardStern.frame0Mm = 5000.0;
    towardStern.towardStern = true;
    ShipReference shifted = twoZones();
    shifted.frame0Mm = -250.0;
    ShipReference belowFirst;
    // The first zone starts at frame 10, so frames below 10 also use its 500 mm.
    belowFirst.zones = {{10, 500.0}, {20, 700.0}};

    struct Row {
        const char* name;
        ShipReference reference;
        int frame;
        double expectedMm;
    } rows[] = {
        {"single zone, negative frame", single600(), -2, -1200.0},
        {"single zone, frame 0", single600(), 0, 0.0},
        {"toward the stern", towardStern, 10, 5000.0 - 6000.0},
        {"toward the stern, negative frame lies toward the bow", towardStern, -3, 5000.0 + 1800.0},
        {"second zone", twoZones(), 27, 25 * 600.0 + 2 * 700.0},
        {"zone start", twoZones(), 25, 15000.0},
        {"below the first zone uses its spacing", twoZones(), -3, -1800.0},
        {"frame 0 shifted", shifted, 27, 16400.0 - 250.0},
        {"frames below a first zone that starts above 0", belowFirst, 5, 2500.0},
        {"across both zones", belowFirst, 22, 10 * 500.0 + 10 * 500.0 + 2 * 700.0},
        {"far frame in closed form", twoZones(), 100000, 15000.0 + 99975 * 700.0},
    };
    // Expected values are written as spacing sums so each can be checked by hand.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(row.reference.frameMm(row.frame), row.expectedMm);
    }
}

TEST(FrameSystem, FrameAtPositions) {
    ShipReference towardStern = single600();
    towardStern.frame0Mm = 5000.0;
    towardStern.towardStern = true;
    ShipReference spacing6125 = single600();
    // With 612.5 mm frames, 612.4 mm past frame 7 is 0.1 mm short of frame 8, far outside the 1e-6
    // mm slack, so it stays on frame 7.
    spacing6125.zones = {{0, 612.5}};

    struct Row {
        const char* name;
        ShipReference reference;
        double along;
        int frame;
        double remainderMm;
    } rows[] = {
        {"just below frame 0", single600(), -1.0, -1, 599.0},
        {"on frame 0", single600(), 0.0, 0, 0.0},
        {"between frames", single600(), 1000.0, 1, 400.0},
        {"half a micron before frame 5 counts as on it", single600(), 3000.0 - 0.0000005, 5, 0.0},
        {"two microns before frame 5 does not", single600(), 3000.0 - 0.000002, 4, 600.0 - 0.000002},
        {"toward the stern, frame 10", towardStern, 5000.0 - 6000.0, 10, 0.0},
        {"toward the stern, past frame 10", towardStern, 5000.0 - 6100.0, 10, 100.0},
        {"second zone", twoZones(), 16400.0, 27, 0.0},
        {"inside the second zone", twoZones(), 16000.0, 26, 300.0},
        {"last frame of the first zone", twoZones(), 14900.0, 24, 500.0},
        {"negative frames use the first spacing", twoZones(), -1300.0, -3, 500.0},
        {"612.5 spacing", spacing6125, 7 * 612.5 + 612.4, 7, 612.4},
        {"highest frame", single600(), 100000 * 600.0, 100000, 0.0},
        {"lowest frame", single600(), -100000 * 600.0 + 10.0, -100000, 10.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<FrameAt> at = row.reference.frameAt(row.along);
        ASSERT_TRUE(at.has_value());
        EXPECT_EQ(at->frame, row.frame);
        // Remainders are differences of large sums and need not be exact, hence the 1e-9 mm
        // tolerance.
        EXPECT_NEAR(at->remainderMm, row.remainderMm, 1e-9);
    }
}

// Inputs the library must answer with no frame: frames past ±100000, non-finite or huge positions,
// and frame 0 or a spacing too extreme to count frames. Also empty zones and zero or NaN spacings.
TEST(FrameSystem, PositionsWithoutFrame) {
    ShipReference farFrame0 = single600();
    farFrame0.frame0Mm = 1e300;
    ShipReference tinySpacing = single600();
    tinySpacing.zones = {{0, 1e-300}};
    ShipReference noZones = single600();
    noZones.zones.clear();
    ShipReference zeroSpacing = twoZones();
    zeroSpacing.zones[1].spacingMm = 0.0;
    ShipReference nanSpacing = single600();
    nanSpacing.zones[0].spacingMm = std::nan("");

    struct Row {
        const char* name;
        ShipReference reference;
        double along;
    } rows[] = {
        {"past the highest frame", single600(), 100001 * 600.0},
        {"below the lowest frame", single600(), -100000 * 600.0 - 1.0},
        {"huge position", single600(), 1e300},
        {"NaN", single600(), std::nan("")},
        {"infinity", single600(), std::numeric_limits<double>::infinity()},
        {"frame 0 at 1e300", farFrame0, 0.0},
        {"spacing 1e-300", tinySpacing, 1.0},
        {"no zones", noZones, 0.0},
        {"zero spacing", zeroSpacing, 0.0},
        {"NaN spacing", nanSpacing, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(row.reference.frameAt(row.along).has_value());
        EXPECT_EQ(row.reference.frameLabel(row.along), QString());
        // A frame-by-frame walk would take hours on these; the closed form answers at once.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    }
    // With no zones frameMm gives NaN rather than a position.
    EXPECT_TRUE(std::isnan(noZones.frameMm(3)));
}

TEST(FrameSystem, RepeatedZoneStartLaterZoneWins) {
    ShipReference reference;
    // Both of the first two zones start at 0, and the later one gives the spacing, also for frames
    // below 0. Frame 12 lies at 10 × 700 + 2 × 500 = 8000.
    reference.zones = {{0, 600.0}, {0, 700.0}, {10, 500.0}};
    EXPECT_EQ(reference._spacingAt(-5), 700.0);
    EXPECT_EQ(reference._spacingAt(3), 700.0);
    EXPECT_EQ(reference._spacingAt(10), 500.0);
    EXPECT_DOUBLE_EQ(reference.frameMm(12), 10 * 700.0 + 2 * 500.0);

    // Zones listed out of order give the same frames as sorted ones. walk::spacingAt reads list
    // order and would not, so this case checks only the library.
    ShipReference unsorted;
    unsorted.zones = {{25, 700.0}, {0, 600.0}};
    EXPECT_DOUBLE_EQ(unsorted.frameMm(27), 16400.0);
    EXPECT_EQ(unsorted.frameAt(16400.0), (FrameAt{27, 0.0}));
}

TEST(FrameSystem, ClosedFormMatchesFrameWalk) {
    // A fixed seed gives the same zone sets on every run.
    std::mt19937 random(20261214);
    // Spacings within a factor of three keep the walk's first estimate near the answer.
    const double spacings[] = {500.0, 600.0, 612.5, 700.0, 333.3, 1000.0};
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    int compared = 0;
    for (int set = 0; set < 200; ++set) {
        ShipReference reference;
        reference.zones.clear();
        std::vector<int> starts;
        const int zoneCount = pick(1, 4);
        // Start frames are drawn distinct in -40..40 and then sorted, matching what
        // walk::spacingAt expects.
        while (static_cast<int>(starts.size()) < zoneCount) {
            const int from = pick(-40, 40);
            if (std::find(starts.begin(), starts.end(), from) == starts.end()) {
                starts.push_back(from);
            }
        }
        std::sort(starts.begin(), starts.end());
        for (const int from : starts) {
            reference.zones.push_back({from, spacings[pick(0, 5)]});
        }
        // frame0Mm is a multiple of 0.25 mm between -5000 and 5000.
        reference.frame0Mm = pick(-20000, 20000) * 0.25;
        reference.towardStern = pick(0, 1) == 1;
        const double s = reference.towardStern ? -1.0 : 1.0;
        // A failure shows the zone set in its text form.
        SCOPED_TRACE(reference.zonesText().toStdString());

        for (int n = -80; n <= 80; ++n) {
            // The walk's position of frame n, with the direction sign applied as frameMm applies
            // it.
            const double walked = reference.frame0Mm + s * walk::offsetOf(reference.zones, n);
            EXPECT_NEAR(reference.frameMm(n), walked, kSumSlackMm) << "frame " << n;
            EXPECT_EQ(reference._spacingAt(n), walk::spacingAt(reference.zones, n)) << "frame " << n;
            // On a frame, just before it (inside and outside the 1e-6 mm allowance) and just after.
            for (const double delta : {0.0, -0.0000004, -0.00001, 0.00001, 0.3}) {
                // delta is applied in the direction frame numbers rise, so a negative delta always
                // lies just short of frame n.
                const double along = walked + s * delta;
                const FrameAt expected = walk::frameAt(reference, along);
                const std::optional<FrameAt> actual = reference.frameAt(along);
                ASSERT_TRUE(actual.has_value());
                EXPECT_EQ(actual->frame, expected.frame) << "frame " << n << " delta " << delta;
                EXPECT_NEAR(actual->remainderMm, expected.remainderMm, kSumSlackMm) << "frame " << n;
                ++compared;
            }
        }
        // Arbitrary positions between the compared frames.
        std::uniform_real_distribution<double> fraction(0.0, 1.0);
        for (int i = 0; i < 200; ++i) {
            // n stops at 79 so the position, less than one spacing past frame n, stays within the
            // frames compared above.
            const int n = pick(-80, 79);
            const double along = reference.frameMm(n) + s * fraction(random) * reference._spacingAt(n);
            const FrameAt expected = walk::frameAt(reference, along);
            const std::optional<FrameAt> actual = reference.frameAt(along);
            ASSERT_TRUE(actual.has_value());
            EXPECT_EQ(actual->frame, expected.frame) << "along " << along;
            EXPECT_NEAR(actual->remainderMm, expected.remainderMm, kSumSlackMm) << "along " << along;
            ++compared;
        }
    }
    // 200 sets of 161 × 5 + 200 comparisons make 201000; the bound only confirms that the loops
    // ran.
    EXPECT_GT(compared, 100000);
}

}  // namespace
