// The arc search passes over seeds whose chain is proven to be one that already failed. These tests
// hold its results to those of the plain search (every seed grown and fitted again) on drawings made
// to exercise that shortcut: long curves that never fit, lines in scrambled order and direction,
// curves that run on into circles, loops, branches and other parts at the same points.

#include "arc_finder.h"
#include "reference_arc_finder.h"

#include "line_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace {

using qv::DrawingLine;
using qv::DrawingPoint;
using qv::test::polyline;

constexpr double kDegree = std::numbers::pi / 180;

// A spiral: every step turns by `turnDeg` and grows by `growth` (1: a circle).
std::vector<DrawingPoint> spiral(DrawingPoint at, double radius, double turnDeg, double growth, int steps)
{
    std::vector<DrawingPoint> p;
    double angle = 0;
    for (int i = 0; i <= steps; ++i) {
        p.push_back({at.x + radius * std::cos(angle), at.y + radius * std::sin(angle)});
        angle += turnDeg * kDegree;
        radius *= growth;
    }
    return p;
}

class DrawingMaker {
public:
    explicit DrawingMaker(unsigned seed) : random_(seed) {}

    void add(const std::vector<DrawingPoint>& points, qv::PartId id)
    {
        auto more = polyline(points, id);
        lines_.insert(lines_.end(), more.begin(), more.end());
    }

    double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(random_); }
    int below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

    // Lines in random order, each turned round with the given chance.
    std::vector<DrawingLine> scrambled(double flipChance, bool shuffle)
    {
        std::vector<DrawingLine> out = lines_;
        for (DrawingLine& l : out)
            if (uniform(0, 1) < flipChance) {
                std::swap(l.x1, l.x2);
                std::swap(l.y1, l.y2);
            }
        if (shuffle)
            std::shuffle(out.begin(), out.end(), random_);
        return out;
    }

private:
    std::mt19937 random_;
    std::vector<DrawingLine> lines_;
};

void expectSameAsPlainSearch(const std::vector<DrawingLine>& lines)
{
    const qv::detail::ArcsFound fast = qv::detail::findArcs(lines);
    const qv::detail::ArcsFound plain = qv::test::reference::findArcs(lines);
    ASSERT_EQ(fast.arcs.size(), plain.arcs.size());
    for (std::size_t i = 0; i < fast.arcs.size(); ++i)
        EXPECT_EQ(fast.arcs[i], plain.arcs[i]) << "arc " << i;
    EXPECT_EQ(fast.arcOfLine, plain.arcOfLine);
    ASSERT_EQ(fast.snaps.size(), plain.snaps.size());
    for (std::size_t i = 0; i < fast.snaps.size(); ++i)
        EXPECT_EQ(fast.snaps[i], plain.snaps[i]) << "snap " << i;
}

TEST(ArcSearchReuse, LongCurveThatNeverFits)
{
    // In order, scrambled direction, scrambled order: the failed chain is met from every side.
    for (const auto& [flip, shuffle] : {std::pair{0.0, false}, std::pair{0.5, false}, std::pair{0.5, true},
                                        std::pair{1.0, false}}) {
        SCOPED_TRACE(testing::Message() << "flip " << flip << " shuffle " << shuffle);
        DrawingMaker maker(7);
        maker.add(spiral({0, 0}, 200, 3, 1.01, 400), 1);
        const auto lines = maker.scrambled(flip, shuffle);
        expectSameAsPlainSearch(lines);
        EXPECT_TRUE(qv::detail::findArcs(lines).arcs.empty());
    }
}

TEST(ArcSearchReuse, CurveRunningOnIntoACircle)
{
    // A circle that continues as a spiral with the same turn: the whole chain fails, a trimmed or
    // later chain may fit, and then the failed chain no longer speaks for its seeds.
    for (unsigned seed = 0; seed < 20; ++seed) {
        SCOPED_TRACE(seed);
        DrawingMaker maker(seed);
        auto points = spiral({0, 0}, 300, 8, 1.0, 20);
        const auto tail = spiral({0, 0}, 300, 8, 1.03, 30);
        // Continue from the circle's last point with the spiral's steps.
        const double ox = points.back().x - tail.front().x, oy = points.back().y - tail.front().y;
        const double turn = 160 * kDegree; // 20 steps of 8°: rotate the spiral to join tangentially
        for (std::size_t i = 1; i < tail.size(); ++i) {
            const double x = tail[i].x - tail.front().x, y = tail[i].y - tail.front().y;
            points.push_back({tail.front().x + ox + x * std::cos(turn) - y * std::sin(turn),
                              tail.front().y + oy + x * std::sin(turn) + y * std::cos(turn)});
        }
        maker.add(points, 1);
        expectSameAsPlainSearch(maker.scrambled(0.5, seed % 2 == 1));
    }
}

TEST(ArcSearchReuse, RandomMixedDrawings)
{
    for (unsigned seed = 0; seed < 150; ++seed) {
        SCOPED_TRACE(seed);
        DrawingMaker maker(1000 + seed);
        const int pieces = 2 + maker.below(6);
        for (int piece = 0; piece < pieces; ++piece) {
            const qv::PartId id = 1 + static_cast<qv::PartId>(maker.below(3));
            const DrawingPoint at{maker.uniform(-500, 500), maker.uniform(-500, 500)};
            switch (maker.below(5)) {
            case 0: // a curve that never fits, sometimes turning the other way
                maker.add(spiral(at, maker.uniform(50, 300), maker.uniform(-12, 12), maker.uniform(1.005, 1.05),
                                 20 + maker.below(120)),
                          id);
                break;
            case 1: { // an arc or a full circle
                const int sides = 9 + maker.below(30);
                auto p = spiral(at, maker.uniform(20, 400), 360.0 / sides, 1.0, maker.below(2) ? sides - 1 : sides / 2);
                if (p.size() == static_cast<std::size_t>(sides))
                    p.push_back(p.front());
                maker.add(p, id);
                break;
            }
            case 2: { // a loop that is no circle: an ellipse
                std::vector<DrawingPoint> p;
                const int sides = 24 + maker.below(40);
                const double a = maker.uniform(100, 400), b = maker.uniform(40, 100);
                for (int i = 0; i < sides; ++i)
                    p.push_back({at.x + a * std::cos(2 * std::numbers::pi * i / sides),
                                 at.y + b * std::sin(2 * std::numbers::pi * i / sides)});
                p.push_back(p.front());
                maker.add(p, id);
                break;
            }
            case 3: { // a wobbling curve: turns of both signs and sizes, lengths that jump
                std::vector<DrawingPoint> p{at};
                double heading = maker.uniform(0, 2 * std::numbers::pi), length = maker.uniform(5, 40);
                for (int i = 0, n = 10 + maker.below(80); i < n; ++i) {
                    heading += maker.uniform(-0.3, 0.5) * (maker.below(8) == 0 ? 3 : 1);
                    length *= maker.below(10) == 0 ? maker.uniform(0.2, 4) : maker.uniform(0.9, 1.1);
                    p.push_back({p.back().x + length * std::cos(heading), p.back().y + length * std::sin(heading)});
                }
                maker.add(p, id);
                break;
            }
            default: { // branches: lines meeting at points of an earlier piece
                std::vector<DrawingPoint> p{at, {at.x + maker.uniform(-50, 50), at.y + maker.uniform(-50, 50)}};
                maker.add(p, id);
                break;
            }
            }
        }
        expectSameAsPlainSearch(maker.scrambled(maker.uniform(0, 1), maker.below(2) == 1));
    }
}

TEST(ArcSearchReuse, SpiralWithLinesSharedByAnotherPart)
{
    // The same points as a second part: the end-point table keeps parts apart, so both spirals fail
    // alone and neither one's chains are taken for the other's.
    DrawingMaker maker(3);
    const auto p = spiral({0, 0}, 150, -4, 1.02, 150);
    maker.add(p, 1);
    maker.add(p, 2);
    expectSameAsPlainSearch(maker.scrambled(0.5, true));
}

} // namespace
