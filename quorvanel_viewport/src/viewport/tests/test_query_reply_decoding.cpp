/*
 * Checks that the decode functions turn the flat lists of doubles sent back by viewport queries
 * into typed results. Replies that are too short, malformed or report nothing hit must give an
 * empty optional or an empty list. Each test builds its replies by hand, most through snapReply,
 * and compares the result field by field. Tables of rows under SCOPED_TRACE let one test cover
 * many cases and still name the row that failed.
 */
#include "viewport/viewport_types.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Builds a snap reply of the given length. Slot 0 holds the id and slot 1 the kind code. Slots 2
// to 13 hold their own index, so the point reads {2,3,4}, the normal {5,6,7} and the edge ends
// {8,9,10} and {11,12,13}. Only a length of 18 or more adds a circle centre in slots 14 to 16 and
// its radius in slot 17. Lengths below 2 would write past the vector.
std::vector<double> snapReply(double id, double kind, std::size_t length, double radius = 0) {
    std::vector<double> r(length, 0);
    r[0] = id;
    r[1] = kind;
    // The cap at 14 keeps a short reply, such as the 13-value row, from being filled past its end.
    for (std::size_t i = 2; i < std::min<std::size_t>(length, 14); ++i) r[i] = double(i);
    if (length >= 18) {
        r[14] = 0.5, r[15] = 0.6, r[16] = 0.7;
        r[17] = radius;
    }
    return r;
}

// The rows show these rules. Fewer than 14 values, or id 0, give no snap. Kind codes outside the
// known range clamp: 7 becomes vertex and 0 becomes face. Midpoint and edge kinds carry an edge.
// Only the edge row, with 18 values and a non-zero radius, carries a circle.
TEST(QueryReplyDecoding, Snap) {
    struct Row {
        const char* name;
        std::vector<double> reply;
        std::optional<SnapKind> kind;
        bool edge;
        bool circle;
    };
    const Row rows[] = {
        {"short reply", snapReply(5, 1, 13), std::nullopt, false, false},
        {"nothing hit", snapReply(0, 1, 18), std::nullopt, false, false},
        {"midpoint of 14 values: edge, no circle", snapReply(5, 3, 14), SnapKind::midpoint, true, false},
        {"kind 7 clamps to vertex", snapReply(5, 7, 14), SnapKind::vertex, false, false},
        {"kind 0 clamps to face", snapReply(5, 0, 14), SnapKind::face, false, false},
        {"face never has a circle", snapReply(5, 1, 18, 2.5), SnapKind::face, false, false},
        {"vertex with radius 0 has no circle", snapReply(5, 4, 18, 0), SnapKind::vertex, false, false},
        {"edge with a circle", snapReply(5, 2, 18, 2.5), SnapKind::edge, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto snap = decode::snap(row.reply);
        // Asserted rather than expected, because the lines below dereference row.kind whenever
        // snap is present.
        ASSERT_EQ(snap.has_value(), row.kind.has_value());
        if (!snap) continue;
        // Every accepted row uses id 5 and the same index-filled slots, so one set of expected
        // vectors serves all of them.
        EXPECT_EQ(snap->id, 5);
        EXPECT_EQ(snap->kind, *row.kind);
        EXPECT_EQ(snap->point, (Vec3d{2, 3, 4}));
        EXPECT_EQ(snap->normal, (Vec3d{5, 6, 7}));
        EXPECT_EQ(snap->edge.has_value(), row.edge);
        if (snap->edge) {
            EXPECT_EQ(*snap->edge, (std::pair{Vec3d{8, 9, 10}, Vec3d{11, 12, 13}}));
        }
        EXPECT_EQ(snap->circle.has_value(), row.circle);
        if (snap->circle) {
            EXPECT_EQ(*snap->circle, (std::pair{Vec3d{0.5, 0.6, 0.7}, 2.5}));
        }
    }
}

// The reply holds three values per point: x, y and a flag, where a flag of 0 marks a point behind
// the camera. The second argument is the number of points the caller asked for, and the result
// always has that many entries.
TEST(QueryReplyDecoding, ProjectGivesNoneForPointsBehindTheCamera) {
    const auto points = decode::projected({10, 20, 1, 0, 0, 0, 30, 40, 1}, 3);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0], (ScreenPoint{10, 20}));
    EXPECT_EQ(points[1], std::nullopt);
    EXPECT_EQ(points[2], (ScreenPoint{30, 40}));
    // A reply shorter than announced leaves the missing points empty.
    EXPECT_EQ(decode::projected({10, 20, 1}, 2)[1], std::nullopt);
}

// Layout: id, planar flag, loop count, one point count per loop, then three coordinates per point.
// The incomplete reply announces 2 loops of 4 points, which needs 24 coordinates, but only 15 are
// present.
TEST(QueryReplyDecoding, FaceOutline) {
    // Two loops of 4 points announced, one loop and a bit present: none.
    std::vector<double> incomplete{9, 1, 2, 4, 4};
    for (int i = 0; i < 5 * 3; ++i) incomplete.push_back(i);
    EXPECT_EQ(decode::faceOutline(incomplete), std::nullopt);

    // The loop count is 2, with point counts 1 and 2, so 3 points need 9 coordinates (1 to 9). A
    // planar flag of 0 decodes as false.
    std::vector<double> complete{9, 0, 2, 1, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const auto outline = decode::faceOutline(complete);
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->id, 9);
    EXPECT_FALSE(outline->planar);
    ASSERT_EQ(outline->loops.size(), 2u);
    EXPECT_EQ(outline->loops[0], (std::vector<Vec3d>{{1, 2, 3}}));
    EXPECT_EQ(outline->loops[1], (std::vector<Vec3d>{{4, 5, 6}, {7, 8, 9}}));

    EXPECT_EQ(decode::faceOutline({0, 1, 0}), std::nullopt);                 // nothing under the pixel
    EXPECT_EQ(decode::faceOutline({9, 1, 1e300, 4}), std::nullopt);          // absurd loop count
    EXPECT_EQ(decode::faceOutline({9, 1, 1, -3}), std::nullopt);             // negative point count
    // A loop count of zero is still a valid outline, just one with no loops.
    EXPECT_EQ(decode::faceOutline({9, 1, 0})->loops.size(), 0u);
}

// Layout: loop count, one point count per loop, then one x,y pair per point. Here that is 2 loops,
// holding 2 points and 1 point, followed by 3 pairs.
TEST(QueryReplyDecoding, ProjectLoops) {
    // Two polylines: 2 points and 1 point.
    const std::vector<double> reply{2, 2, 1, 0, 0, 5, 5, 9, 9};
    const auto loops = decode::projectedLoops(reply, 2);
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(loops[0], (std::vector<ScreenPoint>{{0, 0}, {5, 5}}));
    EXPECT_EQ(loops[1], (std::vector<ScreenPoint>{{9, 9}}));
    EXPECT_TRUE(decode::projectedLoops(reply, 3).empty());                   // count differs from what was sent
    EXPECT_TRUE(decode::projectedLoops({2, 2, 1, 0, 0, 5, 5, 9}, 2).empty());  // ends inside a point
}

// Layout: total, line count n, then 8 values per line: id, packed colour and six segment
// coordinates. One line therefore takes 2 + 8 = 10 values, and any other length is refused.
TEST(QueryReplyDecoding, Lines) {
    std::vector<double> one{12, 1, 42, 65536 * 255 + 16777216.0 * 2, 1, 2, 3, 4, 5, 6};
    const auto lines = decode::lines(one);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->total, 12);
    EXPECT_EQ(lines->ids, (std::vector<std::int32_t>{42}));
    // The colour goes through a double and must come back as exactly the same int32.
    EXPECT_EQ(lines->colors, (std::vector<std::int32_t>{65536 * 255 + 16777216 * 2}));
    EXPECT_EQ(lines->segments, (std::vector<float>{1, 2, 3, 4, 5, 6}));

    one.push_back(0);  // 2 + 8n + 1 values
    EXPECT_EQ(decode::lines(one), std::nullopt);
    // The total is reported on its own and may exceed the lines actually sent: 250001 with zero
    // lines is accepted.
    const auto empty = decode::lines({250001, 0});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->total, 250001);
    EXPECT_TRUE(empty->segments.empty());
    // A reply of one value lacks the line count and is refused.
    EXPECT_EQ(decode::lines({5}), std::nullopt);
}

// Each decoder needs a minimum length: objectDistance 8, objectNormal 4, clearView 3 and
// cameraPose 6. One value fewer gives none. The last objectDistance value, 1, decodes as true.
TEST(QueryReplyDecoding, ShortRepliesGiveNone) {
    EXPECT_EQ(decode::objectDistance({1, 2, 3, 4, 5, 6, 7}), std::nullopt);
    EXPECT_EQ(decode::objectDistance({0.5, 1, 2, 3, 4, 5, 6, 1}), (ObjectDistance{{1, 2, 3}, {4, 5, 6}, true}));
    EXPECT_EQ(decode::objectNormal({0, 0, 1}), std::nullopt);
    EXPECT_EQ(decode::objectNormal({0, 0, 1, 0.4}), (ObjectNormal{{0, 0, 1}, 0.4}));
    EXPECT_EQ(decode::clearView({1, 2}), std::nullopt);
    EXPECT_EQ(decode::clearView({1, 2, 0.9}), (ClearView{1, 2, 0.9}));
    EXPECT_EQ(decode::cameraPose({1, 2, 3, 4, 5}), std::nullopt);
    EXPECT_EQ(decode::cameraPose({1, 2, 3, 4, 5, 6}), (CameraPose{{1, 2, 3}, 4, 5, 6}));
}

}  // namespace
}  // namespace qv
