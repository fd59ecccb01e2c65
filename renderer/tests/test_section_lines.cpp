// Section lines: the cut of single triangles, shared edges giving bit-identical points, and the query
// through the C interface (validation, empty scene, caps, order, section planes, hidden objects).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "box_mesh.h"
#include "lines/section_lines.h"
#include "renderer_state.h"
#include "segment_capture.h"

namespace kvr::detail {
namespace {

using kvtest::SegmentCapture;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Converts to the bytes 128, 64, 191, which the box cut reports as three bytes without alpha.
constexpr float kGrey[4] = {0.5f, 0.25f, 0.75f, 1.0f};

// Normalises a plane; the result is dereferenced unchecked, so callers pass only planes with a
// usable normal.
QueryPlane planeOf(float a, float b, float c, float d) {
    const float abcd[4] = {a, b, c, d};
    return *normaliseQueryPlane(abcd);
}

// --- one triangle ---------------------------------------------------------------------------------------

struct TriangleRow {
    const char* name;
    float a[3], b[3], c[3];
    bool cuts;
    // Ends of the expected cut, compared bit for bit.
    Vec3 start, end;
};

// Triangles touching the plane at a vertex or edge with the rest above give no cut, but an edge on
// the plane with the third vertex below gives the edge itself; coplanar triangles give none.
TEST(SectionLines, TriangleAgainstPlaneTable) {
    const QueryPlane z0 = planeOf(0, 0, 1, 0);
    // In the plain row AB runs from z −1 to 1 and crosses halfway, at (1, 0, 0), BC stays at z 1,
    // and CA crosses at (0, 1, 0); in the vertex row BC runs from z 1 to −1 and crosses at (1,
    // 0.5, 0).
    const TriangleRow rows[] = {
        {"all above", {0, 0, 1}, {1, 0, 1}, {0, 1, 2}, false, {}, {}},
        {"all below", {0, 0, -1}, {1, 0, -1}, {0, 1, -2}, false, {}, {}},
        {"vertex on the plane, the others above", {0, 0, 0}, {1, 0, 1}, {0, 1, 1}, false, {}, {}},
        {"vertex on the plane, the others on both sides: from the opposite edge's crossing to the vertex",
         {0, 0, 0},
         {1, 0, 1},
         {1, 1, -1},
         true,
         {1, 0.5, 0},
         {0, 0, 0}},
        {"edge on the plane, the third vertex above", {0, 0, 0}, {1, 0, 0}, {0, 1, 1}, false, {}, {}},
        {"edge on the plane, the third vertex below: the edge itself",
         {0, 0, 0},
         {1, 0, 0},
         {0, 1, -1},
         true,
         {1, 0, 0},
         {0, 0, 0}},
        {"coplanar", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, false, {}, {}},
        {"plain crossing, first two crossing edges in order AB, BC, CA",
         {0, 0, -1},
         {2, 0, 1},
         {0, 2, 1},
         true,
         {1, 0, 0},
         {0, 1, 0}},
    };
    for (const TriangleRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<CutSegment> cut = cutTriangle(z0, row.a, row.b, row.c);
        ASSERT_EQ(cut.has_value(), row.cuts);
        if (!cut) continue;
        EXPECT_EQ(cut->start, row.start);
        EXPECT_EQ(cut->end, row.end);
    }
}

// Two triangles sharing edge (p, q), listed in both windings and vertex rotations, under several planes
// and placements far from the origin: the crossing on the shared edge has the same bits in both.
TEST(SectionLines, SharedEdgeGivesBitIdenticalPoints) {
    // Offsets move the pair far from the origin, where float spacing is coarse; the plane normals
    // are unnormalised and planeOf normalises them.
    const float offsets[][3] = {{0, 0, 0}, {1e5f, -3e4f, 7.0f}, {-12345.678f, 0.001f, 98765.4f}};
    const float planes[][3] = {{0, 0, 1}, {0.3f, -0.5f, 0.81f}, {1, 1, 1}, {-0.7f, 0.05f, 0.2f}};
    for (const auto& offset : offsets) {
        for (const auto& n : planes) {
            auto at = [&](float x, float y, float z, float* out) {
                out[0] = x + offset[0], out[1] = y + offset[1], out[2] = z + offset[2];
            };
            float p[3], q[3], r[3], s[3];
            at(0.13f, -0.71f, -1.37f, p);
            at(-0.29f, 0.83f, 1.91f, q);
            at(1.7f, 0.2f, 0.3f, r);
            at(-1.1f, -0.4f, -0.2f, s);
            // The plane passes through the middle of edge pq, so p and q lie on opposite sides, as
            // the assertion checks.
            const Vec3 middle = (widen(p) + widen(q)) / 2.0;
            const QueryPlane plane =
                planeOf(n[0], n[1], n[2], float(-(n[0] * middle.x + n[1] * middle.y + n[2] * middle.z)));
            ASSERT_NE(signedDistance(plane, p) >= 0, signedDistance(plane, q) >= 0);
            // Three rotations of each triangle; the second triangle lists the shared edge as q, p,
            // the other winding.
            const float* first[3][3] = {{p, q, r}, {q, r, p}, {r, p, q}};
            const float* second[3][3] = {{q, p, s}, {p, s, q}, {s, q, p}};
            std::vector<Vec3> onEdge;
            for (const auto& triangle : first) {
                for (const auto& other : second) {
                    const auto cutA = cutTriangle(plane, triangle[0], triangle[1], triangle[2]);
                    const auto cutB = cutTriangle(plane, other[0], other[1], other[2]);
                    ASSERT_TRUE(cutA && cutB);
                    // The shared point is the end both cuts have in common.
                    const Vec3 endsA[2] = {cutA->start, cutA->end}, endsB[2] = {cutB->start, cutB->end};
                    int common = 0;
                    for (const Vec3& x : endsA) {
                        for (const Vec3& y : endsB) common += x == y ? 1 : 0;
                    }
                    // Exactly one common end: the pq crossing matches bit for bit in every
                    // pairing, while the ends on the edges towards r and s differ.
                    EXPECT_EQ(common, 1);
                }
            }
        }
    }
}

// --- through the C interface ------------------------------------------------------------------------------

int addMesh(KvRenderer& renderer, uint32_t id, const std::vector<float>& xyz,
            const std::vector<uint32_t>& indices, const float* rgba = kGrey) {
    // The vertex count is the float count divided by 3.
    return kv_renderer_add_mesh(&renderer, id, xyz.data(), xyz.size() / 3, indices.data(), indices.size(),
                                rgba);
}

int addBox(KvRenderer& renderer, uint32_t id, std::array<float, 3> min, std::array<float, 3> max) {
    const kvtest::BoxMesh box = kvtest::boxMesh(min, max);
    return addMesh(renderer, id, box.xyz, box.indices);
}

// `max` caps the segments stored, not those counted.
int sectionLines(KvRenderer& renderer, const float plane[4], size_t max, SegmentCapture& capture) {
    return kv_renderer_section_lines(&renderer, plane, max, &SegmentCapture::onSegments, &capture);
}

TEST(SectionLines, ValidationTable) {
    struct Row {
        const char* name;
        float plane[4];
        bool nullPlane, nullCallback;
        int expected;
    };
    // The normal-length rows put the rejection threshold between 1e-9 and 2e-9.
    const Row rows[] = {
        {"valid", {0, 0, 1, 0}, false, false, 0},
        {"null plane", {0, 0, 1, 0}, true, false, 1},
        {"null callback", {0, 0, 1, 0}, false, true, 1},
        {"NaN normal", {kNaN, 0, 1, 0}, false, false, 1},
        {"infinite offset", {0, 0, 1, kInf}, false, false, 1},
        {"normal of length 1e-9", {1e-9f, 0, 0, 0}, false, false, 1},
        {"zero normal", {0, 0, 0, 1}, false, false, 1},
        {"small but long enough normal", {2e-9f, 0, 0, 0}, false, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KvRenderer renderer(64, 48);
        SegmentCapture capture;
        EXPECT_EQ(
            kv_renderer_section_lines(&renderer, row.nullPlane ? nullptr : row.plane, 10,
                                      row.nullCallback ? nullptr : &SegmentCapture::onSegments, &capture),
            row.expected);
        // The callback runs exactly once on success and never on failure.
        EXPECT_EQ(capture.calls, row.expected == 0 ? 1 : 0);
    }
    SegmentCapture capture;
    const float plane[4] = {0, 0, 1, 0};
    EXPECT_EQ(kv_renderer_section_lines(nullptr, plane, 10, &SegmentCapture::onSegments, &capture), 1);
    EXPECT_EQ(capture.calls, 0);
}

TEST(SectionLines, EmptySceneCallsBackOnceWithNothing) {
    // An empty scene still gets one callback, with zero stored and total and null buffers.
    KvRenderer renderer(64, 48);
    SegmentCapture capture;
    const float plane[4] = {0, 0, 1, 0};
    ASSERT_EQ(sectionLines(renderer, plane, 100, capture), 0);
    EXPECT_EQ(capture.calls, 1);
    EXPECT_EQ(capture.stored, 0u);
    EXPECT_EQ(capture.total, 0u);
    EXPECT_TRUE(capture.nullBuffersWhenEmpty);
}

TEST(SectionLines, BoxCutGivesItsOutlineWithIdAndOwnColour) {
    KvRenderer renderer(64, 48);
    ASSERT_EQ(addBox(renderer, 7, {0, 0, -1}, {2, 3, 1}), 0);
    ASSERT_EQ(kv_renderer_set_highlighted(&renderer, 7, 1), 0);  // highlights are not reported
    SegmentCapture capture;
    const float plane[4] = {0, 0, 2, -1};  // z = 0.5
    ASSERT_EQ(sectionLines(renderer, plane, 100, capture), 0);
    // Four side faces of two triangles each: eight pieces around the rectangle 2 x 3.
    EXPECT_EQ(capture.total, 8u);
    ASSERT_EQ(capture.stored, 8u);
    double perimeter = 0.0;
    for (const auto& segment : capture.segments) {
        EXPECT_EQ(segment.id, 7u);
        // The object's own colour is reported although it is highlighted; 0.5, 0.25, 0.75 convert
        // to 128, 64, 191.
        EXPECT_EQ(segment.colour, (std::array<uint8_t, 3>{128, 64, 191}));
        EXPECT_EQ(segment.coords[2], 0.5f);
        EXPECT_EQ(segment.coords[5], 0.5f);
        perimeter += std::hypot(segment.coords[3] - segment.coords[0], segment.coords[4] - segment.coords[1]);
    }
    // Perimeter 2 × (2 + 3) = 10.
    EXPECT_NEAR(perimeter, 10.0, 1e-5);
}

TEST(SectionLines, NeighbouringSegmentsShareBitIdenticalEnds) {
    KvRenderer renderer(64, 48);
    // A tessellated, slightly irregular strip crossing the plane, far from the origin.
    std::vector<float> xyz;
    std::vector<uint32_t> indices;
    // Near x 5000, y −2000 the plane reads 50 − 40 + z − 10.05, about z − 0.05, so the lower row
    // at z ≈ −0.7 lies below it and the upper row at z ≈ 0.9 above.
    for (int i = 0; i <= 20; ++i) {
        const float x = 5000.0f + 0.37f * float(i) + 0.011f * float(i * i % 7);
        xyz.insert(xyz.end(), {x, -2000.0f + 0.01f * float(i % 3), -0.7f - 0.01f * float(i % 5)});
        xyz.insert(xyz.end(), {x + 0.05f, -2000.3f, 0.9f + 0.013f * float(i % 4)});
    }
    for (uint32_t i = 0; i < 20; ++i) {
        // Two triangles per quad, 40 in all, each cut once.
        indices.insert(indices.end(), {2 * i, 2 * i + 2, 2 * i + 1, 2 * i + 1, 2 * i + 2, 2 * i + 3});
    }
    ASSERT_EQ(addMesh(renderer, 1, xyz, indices), 0);
    SegmentCapture capture;
    const float plane[4] = {0.01f, 0.02f, 1.0f, -10.05f};
    ASSERT_EQ(sectionLines(renderer, plane, 1000, capture), 0);
    ASSERT_EQ(capture.stored, 40u);
    // Every interior end appears exactly twice, with the same bits.
    size_t sharedEnds = 0;
    for (size_t i = 0; i < capture.segments.size(); ++i) {
        for (int endI = 0; endI < 2; ++endI) {
            for (size_t j = i + 1; j < capture.segments.size(); ++j) {
                for (int endJ = 0; endJ < 2; ++endJ) {
                    const float* a = &capture.segments[i].coords[size_t(3 * endI)];
                    const float* b = &capture.segments[j].coords[size_t(3 * endJ)];
                    if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) ++sharedEnds;
                }
            }
        }
    }
    // The cuts form a chain of 40 segments through 41 crossing points, on 21 rungs and 20
    // diagonals; each of the 39 inner points is shared by one pair of segments, and the two end
    // points belong to no pair.
    EXPECT_EQ(sharedEnds, 39u);
}

TEST(SectionLines, CapKeepsTheFirstSegmentsInSceneOrderAndCountsAll) {
    KvRenderer renderer(64, 48);
    for (uint32_t id = 1; id <= 5; ++id) {
        // Five boxes 0.5 wide and 1 apart, each cut at z = 0 into 8 segments, 40 in all.
        ASSERT_EQ(addBox(renderer, id, {float(id), 0, -1}, {float(id) + 0.5f, 0.5f, 1}), 0);
    }
    const float plane[4] = {0, 0, 1, 0};
    SegmentCapture all;
    ASSERT_EQ(sectionLines(renderer, plane, 1000, all), 0);
    ASSERT_EQ(all.total, 40u);
    SegmentCapture capped;
    ASSERT_EQ(sectionLines(renderer, plane, 11, capped), 0);
    EXPECT_EQ(capped.total, 40u);
    ASSERT_EQ(capped.stored, 11u);
    for (size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(capped.segments[i].coords, all.segments[i].coords);
        EXPECT_EQ(capped.segments[i].id, all.segments[i].id);
    }
    // Box 1 gives segments 0 to 7, so the eleventh belongs to box 2.
    EXPECT_EQ(capped.segments[10].id, 2u);
    SegmentCapture none;
    // A cap of 0 stores nothing yet still counts every segment.
    ASSERT_EQ(sectionLines(renderer, plane, 0, none), 0);
    EXPECT_EQ(none.stored, 0u);
    EXPECT_EQ(none.total, 40u);
}

TEST(SectionLines, HiddenAndRemovedObjectsAreNotCut) {
    KvRenderer renderer(64, 48);
    ASSERT_EQ(addBox(renderer, 1, {0, 0, -1}, {1, 1, 1}), 0);
    ASSERT_EQ(addBox(renderer, 2, {3, 0, -1}, {4, 1, 1}), 0);
    ASSERT_EQ(addBox(renderer, 3, {6, 0, -1}, {7, 1, 1}), 0);
    ASSERT_EQ(kv_renderer_set_visible(&renderer, 2, 0), 0);
    ASSERT_EQ(kv_renderer_remove_object(&renderer, 3), 0);
    SegmentCapture capture;
    const float plane[4] = {0, 0, 1, 0};
    ASSERT_EQ(sectionLines(renderer, plane, 100, capture), 0);
    // Only box 1's 8 segments remain.
    EXPECT_EQ(capture.total, 8u);
    for (const auto& segment : capture.segments) EXPECT_EQ(segment.id, 1u);
}

TEST(SectionLines, SectionPlanesClipWithTheirTolerance) {
    KvRenderer renderer(64, 48);
    ASSERT_EQ(addBox(renderer, 1, {0, 0, -1}, {2, 2, 1}), 0);
    const float plane[4] = {0, 0, 1, 0};
    // Keep x <= 1: the cut rectangle loses its right half.
    const float keepLeft[4] = {1, 0, 0, -1};
    // A section plane keeps the side where ax + by + cz + d ≤ 0, here x − 1 ≤ 0.
    ASSERT_EQ(kv_renderer_set_section_planes(&renderer, keepLeft, 1), 0);
    SegmentCapture capture;
    ASSERT_EQ(sectionLines(renderer, plane, 100, capture), 0);
    double length = 0.0;
    for (const auto& segment : capture.segments) {
        EXPECT_LE(segment.coords[0], 1.0f);
        EXPECT_LE(segment.coords[3], 1.0f);
        length += std::hypot(segment.coords[3] - segment.coords[0], segment.coords[4] - segment.coords[1]);
    }
    EXPECT_NEAR(length, 4.0, 1e-5);  // 1 + 2 + 1 of the 8 around

    // A plane that removes everything.
    const float keepFarLeft[4] = {1, 0, 0, 5};
    // x + 5 ≤ 0 keeps only x ≤ −5, clear of the box from 0 to 2, yet the callback still runs once.
    ASSERT_EQ(kv_renderer_set_section_planes(&renderer, keepFarLeft, 1), 0);
    SegmentCapture nothing;
    ASSERT_EQ(sectionLines(renderer, plane, 100, nothing), 0);
    EXPECT_EQ(nothing.total, 0u);
    EXPECT_EQ(nothing.calls, 1);
}

TEST(SectionLines, SegmentsShorterThanFloatResolutionAreNeitherStoredNorCounted) {
    KvRenderer renderer(64, 48);
    // Crossings 2^-20 from the corner at 1000: both ends convert to the same floats.
    const float e = 1.0f / 1048576.0f;
    // z runs from −e to 1 − e along AB and AC, so both cross at the fraction e, at 1000 + 2^-20 in
    // x or in y; floats near 1000 are 2^-14 apart, so both ends round to (1000, 1000, 0) and the
    // segment has zero length.
    const std::vector<float> xyz = {1000, 1000, -e, 1001, 1000, 1 - e, 1000, 1001, 1 - e};
    ASSERT_EQ(addMesh(renderer, 1, xyz, {0, 1, 2}), 0);
    SegmentCapture capture;
    const float plane[4] = {0, 0, 1, 0};
    ASSERT_EQ(sectionLines(renderer, plane, 100, capture), 0);
    EXPECT_EQ(capture.total, 0u);
    EXPECT_EQ(capture.calls, 1);
}

}  // namespace
}  // namespace kvr::detail
