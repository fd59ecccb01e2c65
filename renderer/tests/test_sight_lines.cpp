// Sight lines: feature edges near a plane split into visible and hidden pieces as seen from the plane's
// positive side, with the flags hidden, beyond the plane and form edge.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "lines/sight_lines.h"
#include "picking.h"
#include "renderer_state.h"
#include "segment_capture.h"

namespace kvr::detail {
namespace {

using kvtest::CapturedSegment;
using kvtest::SegmentCapture;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kGrey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
constexpr float kPlaneZ0[4] = {0, 0, 1, 0};

int addMesh(KvRenderer& renderer, uint32_t id, const std::vector<float>& xyz,
            const std::vector<uint32_t>& indices) {
    return kv_renderer_add_mesh(&renderer, id, xyz.data(), xyz.size() / 3, indices.data(), indices.size(),
                                kGrey);
}

// A horizontal square plate (two triangles) at height z.
int addPlate(KvRenderer& renderer, uint32_t id, float x0, float y0, float x1, float y1, float z) {
    return addMesh(renderer, id, {x0, y0, z, x1, y0, z, x1, y1, z, x0, y1, z}, {0, 1, 2, 0, 2, 3});
}

// A horizontal triangle at height z: its three border edges are its feature edges.
int addTriangle(KvRenderer& renderer, uint32_t id, std::array<float, 9> xyz) {
    return addMesh(renderer, id, std::vector<float>(xyz.begin(), xyz.end()), {0, 1, 2});
}

int sightLines(KvRenderer& renderer, float below, float above, SegmentCapture& capture, size_t max = 1000) {
    return kv_renderer_sight_lines(&renderer, kPlaneZ0, below, above, max, &SegmentCapture::onSightSegments,
                                   &capture);
}

std::vector<CapturedSegment> ofObject(const SegmentCapture& capture, uint32_t id) {
    std::vector<CapturedSegment> found;
    for (const CapturedSegment& segment : capture.segments) {
        if (segment.id == id) found.push_back(segment);
    }
    return found;
}

TEST(SightLines, ValidationTable) {
    struct Row {
        const char* name;
        float a, b, c, d;
        bool nullIds;
        size_t idCount;
        int expected;
    };
    const Row rows[] = {
        {"valid", 1, 1, 0.5f, 0.5f, false, 1, 0},
        {"no ids, null pointer", 1, 1, 0.5f, 0.5f, true, 0, 0},
        {"ids counted but null", 1, 1, 0.5f, 0.5f, true, 1, 1},
        {"negative a", -1, 1, 0.5f, 0.5f, false, 1, 1},
        {"negative d", 1, 1, 0.5f, -0.5f, false, 1, 1},
        {"NaN c", 1, 1, kNaN, 0.5f, false, 1, 1},
    };
    const uint32_t ids[1] = {1};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KvRenderer renderer(64, 48);
        SegmentCapture capture;
        EXPECT_EQ(kv_renderer_sight_lines_attached(&renderer, kPlaneZ0, row.a, row.b, row.c, row.d,
                                                   row.nullIds ? nullptr : ids, row.idCount, 10,
                                                   &SegmentCapture::onSightSegments, &capture),
                  row.expected);
        EXPECT_EQ(capture.calls, row.expected == 0 ? 1 : 0);
    }
    KvRenderer renderer(64, 48);
    SegmentCapture capture;
    const float badPlane[4] = {0, 0, 0, 1};
    EXPECT_EQ(
        kv_renderer_sight_lines(&renderer, badPlane, 1, 1, 10, &SegmentCapture::onSightSegments, &capture),
        1);
    EXPECT_EQ(kv_renderer_sight_lines(&renderer, kPlaneZ0, 1, 1, 10, nullptr, &capture), 1);
    EXPECT_EQ(kv_renderer_sight_lines_near(&renderer, kPlaneZ0, 1, -1, 1, nullptr, 0, 10,
                                           &SegmentCapture::onSightSegments, &capture),
              1);
    EXPECT_EQ(capture.calls, 0);
}

TEST(SightLines, EmptySceneCallsBackOnceWithNothing) {
    KvRenderer renderer(64, 48);
    SegmentCapture capture;
    ASSERT_EQ(sightLines(renderer, 1, 1, capture), 0);
    EXPECT_EQ(capture.calls, 1);
    EXPECT_EQ(capture.total, 0u);
    EXPECT_TRUE(capture.nullBuffersWhenEmpty);
}

// A plate at z = 0.03 over x, y in [0, 2]; under it, at z = -0.2, a triangle whose edge along y = 0.5
// runs from x = 0.5 to x = 3: hidden under the plate up to x = 2, visible beyond.
TEST(SightLines, EdgeBehindAPlateIsHiddenWhereThePlateCoversIt) {
    KvRenderer renderer(64, 48);
    ASSERT_EQ(addPlate(renderer, 1, 0, 0, 2, 2, 0.03f), 0);
    ASSERT_EQ(addTriangle(renderer, 2, {0.5f, 0.5f, -0.2f, 3, 0.5f, -0.2f, 0.5f, 1.5f, -0.2f}), 0);
    SegmentCapture capture;
    ASSERT_EQ(sightLines(renderer, 0.5f, 0.1f, capture), 0);
    ASSERT_EQ(capture.stored, capture.total);

    // The plate's own edges lie on its own faces: visible, and above the plane.
    for (const CapturedSegment& segment : ofObject(capture, 1)) EXPECT_EQ(segment.flags, 0);

    // The long edge along y = 0.5: a hidden piece up to the plate's border and a visible one after it.
    std::vector<CapturedSegment> alongY;
    for (const CapturedSegment& segment : ofObject(capture, 2)) {
        EXPECT_NE(segment.flags & kSegmentBeyondPlane, 0);
        if (segment.coords[1] == 0.5f && segment.coords[4] == 0.5f) alongY.push_back(segment);
    }
    ASSERT_EQ(alongY.size(), 2u);
    const CapturedSegment& hidden = alongY[0].coords[0] < alongY[1].coords[0] ? alongY[0] : alongY[1];
    const CapturedSegment& visible = &hidden == &alongY[0] ? alongY[1] : alongY[0];
    EXPECT_EQ(hidden.flags, kSegmentHidden | kSegmentBeyondPlane);
    EXPECT_EQ(visible.flags, kSegmentBeyondPlane);
    // The break lies at the plate's border, found by halving between samples.
    EXPECT_NEAR(std::max(hidden.coords[0], hidden.coords[3]), 2.0, 1e-3);
    EXPECT_NEAR(std::min(visible.coords[0], visible.coords[3]), 2.0, 1e-3);
}

TEST(SightLines, EdgeCrossingThePlaneIsSplitThereWithTheFarPieceMarked) {
    // A plate standing in the plane y = 0 (seen edge-on, so it hides nothing) from z = -0.3 to z = 0.05,
    // its sides leaning so that they have a projection onto the query plane.
    KvRenderer tilted(64, 48);
    ASSERT_EQ(
        addMesh(tilted, 1, {0, 0, -0.3f, 1, 0, -0.3f, 1.2f, 0, 0.05f, 0.2f, 0, 0.05f}, {0, 1, 2, 0, 2, 3}),
        0);
    SegmentCapture capture;
    ASSERT_EQ(sightLines(tilted, 0.5f, 0.1f, capture), 0);
    int far = 0, near = 0;
    for (const CapturedSegment& segment : capture.segments) {
        const float z0 = segment.coords[2], z1 = segment.coords[5];
        EXPECT_EQ(segment.flags & kSegmentHidden, 0) << "no triangle faces the plane, so nothing is hidden";
        if (z0 == z1) continue;  // the horizontal edges
        // Every sloping edge comes in two pieces meeting at the plane.
        EXPECT_NEAR(std::min(std::abs(z0), std::abs(z1)), 0.0, 1e-7);
        if (std::min(z0, z1) < -1e-3f) {
            ++far;
            EXPECT_EQ(segment.flags, kSegmentBeyondPlane);
        } else {
            ++near;
            EXPECT_EQ(segment.flags, 0);
        }
    }
    EXPECT_EQ(far, 2);
    EXPECT_EQ(near, 2);
}

TEST(SightLines, SurfacesTooCloseTooHighOrCutAwayDoNotHide) {
    struct Row {
        const char* name;
        float plateZAtLowX, plateZAtHighX;  // a plate over x in [-5, 5], y in [-5, 5]
        bool cutThePlate;
        bool hidden;
    };
    const Row rows[] = {
        {"plate well above the edge hides it", 0.03f, 0.03f, false, true},
        {"plate less than 0.002 above the edge does not", -0.1985f, -0.1985f, false, false},
        {"plate rising above max(0.06, above) over the edge does not", 0.01f, 0.5f, false, false},
        {"plate cut away by a section plane does not", 0.03f, 0.03f, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KvRenderer renderer(64, 48);
        const float low = row.plateZAtLowX, high = row.plateZAtHighX;
        ASSERT_EQ(
            addMesh(renderer, 1, {-5, -5, low, 5, -5, high, 5, 5, high, -5, 5, low}, {0, 1, 2, 0, 2, 3}), 0);
        ASSERT_EQ(addTriangle(renderer, 2, {0, 0, -0.2f, 1, 0, -0.2f, 0, 1, -0.2f}), 0);
        if (row.cutThePlate) {
            // Tilted, so that it is not taken for the query plane: cuts the plate, keeps the edge at y = 0.
            const float cut[4] = {0, 1, 1, 0.01f};
            ASSERT_EQ(kv_renderer_set_section_planes(&renderer, cut, 1), 0);
        }
        SegmentCapture capture;
        ASSERT_EQ(sightLines(renderer, 0.5f, 0.05f, capture), 0);
        const std::vector<CapturedSegment> edges = ofObject(capture, 2);
        ASSERT_FALSE(edges.empty());
        for (const CapturedSegment& segment : edges) {
            EXPECT_EQ((segment.flags & kSegmentHidden) != 0, row.hidden);
        }
    }
}

TEST(SightLines, VisibilityChangesShorterThanTwoThousandthsAreAbsorbed) {
    KvRenderer renderer(64, 48);
    // An edge of length 1 along x at z = -0.2 (20 samples), and a plate 0.001 wide over one sample.
    ASSERT_EQ(addTriangle(renderer, 1, {0, 0, -0.2f, 1, 0, -0.2f, 0, 1, -0.2f}), 0);
    ASSERT_EQ(addPlate(renderer, 2, 0.0745f, -1, 0.0755f, 0.5f, 0.03f), 0);
    SegmentCapture capture;
    ASSERT_EQ(sightLines(renderer, 0.5f, 0.05f, capture), 0);
    std::vector<CapturedSegment> alongX;
    for (const CapturedSegment& segment : ofObject(capture, 1)) {
        if (segment.coords[1] == 0.0f && segment.coords[4] == 0.0f) alongX.push_back(segment);
    }
    ASSERT_EQ(alongX.size(), 1u) << "the short hidden piece went to its neighbour";
    EXPECT_EQ(alongX[0].flags, kSegmentBeyondPlane);
    // A wider plate is not absorbed.
    KvRenderer wider(64, 48);
    ASSERT_EQ(addTriangle(wider, 1, {0, 0, -0.2f, 1, 0, -0.2f, 0, 1, -0.2f}), 0);
    ASSERT_EQ(addPlate(wider, 2, 0.07f, -1, 0.08f, 0.5f, 0.03f), 0);
    SegmentCapture split;
    ASSERT_EQ(sightLines(wider, 0.5f, 0.05f, split), 0);
    size_t pieces = 0;
    for (const CapturedSegment& segment : ofObject(split, 1)) {
        pieces += segment.coords[1] == 0.0f && segment.coords[4] == 0.0f ? 1 : 0;
    }
    EXPECT_EQ(pieces, 3u);
}

TEST(SightLines, FormEdgesCarryTheirFlag) {
    KvRenderer renderer(64, 48);
    // A large flat plate and a narrow strip rising from its edge at x = 10 by 10 degrees: the smooth edge
    // between a large and a small planar region is a form edge.
    const float rise = 0.5f * std::tan(10.0f * 3.14159265f / 180.0f);
    ASSERT_EQ(addMesh(renderer, 1,
                      {0, 0, -0.1f, 10, 0, -0.1f, 10, 10, -0.1f, 0, 10, -0.1f, 10.5f, 0, -0.1f + rise, 10.5f,
                       10, -0.1f + rise},
                      {0, 1, 2, 0, 2, 3, 1, 4, 5, 1, 5, 2}),
              0);
    SegmentCapture capture;
    ASSERT_EQ(sightLines(renderer, 0.5f, 0.05f, capture), 0);
    size_t formPieces = 0;
    for (const CapturedSegment& segment : capture.segments) {
        if ((segment.flags & kSegmentFormEdge) == 0) continue;
        ++formPieces;
        EXPECT_EQ(segment.coords[0], 10.0f);
        EXPECT_EQ(segment.coords[3], 10.0f);
        EXPECT_EQ(segment.flags, kSegmentFormEdge | kSegmentBeyondPlane);
    }
    EXPECT_EQ(formPieces, 1u);
}

TEST(SightLines, BandsOfListedAndOtherObjects) {
    KvRenderer renderer(64, 48);
    ASSERT_EQ(addTriangle(renderer, 1, {0, 0, -0.4f, 1, 0, -0.4f, 0, 1, -0.4f}), 0);
    ASSERT_EQ(addTriangle(renderer, 2, {3, 0, -0.4f, 4, 0, -0.4f, 3, 1, -0.4f}), 0);
    const uint32_t listed[1] = {1};
    SegmentCapture capture;
    // Listed: [-0.5, 0.1]; others: [-min(0.2, 0.5), min(0.1, 0.1)] = [-0.2, 0.1].
    ASSERT_EQ(kv_renderer_sight_lines_attached(&renderer, kPlaneZ0, 0.5f, 0.1f, 0.2f, 0.1f, listed, 1, 100,
                                               &SegmentCapture::onSightSegments, &capture),
              0);
    EXPECT_EQ(ofObject(capture, 1).size(), 3u);
    EXPECT_EQ(ofObject(capture, 2).size(), 0u);
    // The near form: d = b.
    SegmentCapture nearForm;
    ASSERT_EQ(kv_renderer_sight_lines_near(&renderer, kPlaneZ0, 0.5f, 0.1f, 0.5f, listed, 1, 100,
                                           &SegmentCapture::onSightSegments, &nearForm),
              0);
    EXPECT_EQ(ofObject(nearForm, 2).size(), 3u);
}

TEST(SightLines, CapStoresTheFirstPiecesAndCountsAll) {
    KvRenderer renderer(64, 48);
    ASSERT_EQ(addPlate(renderer, 1, 0, 0, 2, 2, 0.03f), 0);
    ASSERT_EQ(addTriangle(renderer, 2, {0.5f, 0.5f, -0.2f, 3, 0.5f, -0.2f, 0.5f, 1.5f, -0.2f}), 0);
    SegmentCapture all;
    ASSERT_EQ(sightLines(renderer, 0.5f, 0.1f, all), 0);
    SegmentCapture capped;
    ASSERT_EQ(sightLines(renderer, 0.5f, 0.1f, capped, 2), 0);
    EXPECT_EQ(capped.total, all.total);
    EXPECT_GT(capped.total, capped.stored);
    ASSERT_EQ(capped.stored, 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(capped.segments[i].coords, all.segments[i].coords);
        EXPECT_EQ(capped.segments[i].flags, all.segments[i].flags);
    }
    SegmentCapture none;
    ASSERT_EQ(sightLines(renderer, 0.5f, 0.1f, none, 0), 0);
    EXPECT_EQ(none.stored, 0u);
    EXPECT_EQ(none.total, all.total);
}

// Past the occluder cap there is no visibility test: exactly the pieces beyond the plane are hidden.
TEST(SightLines, OccluderCapTurnsTheVisibilityTestOff) {
    KvRenderer renderer(64, 48);
    ASSERT_EQ(addPlate(renderer, 1, 0, 0, 2, 2, 0.03f), 0);
    ASSERT_EQ(addTriangle(renderer, 2, {0.5f, 0.5f, -0.2f, 3, 0.5f, -0.2f, 0.5f, 1.5f, -0.2f}), 0);
    const std::optional<QueryPlane> plane = normaliseQueryPlane(kPlaneZ0);
    const FeatureSource features = [&](const MeshChunk& chunk, const ObjectEntry& entry) {
        return featuresFor(renderer, chunk, entry);
    };
    for (const std::size_t cap : {std::size_t(0), std::size_t(2), std::size_t(3)}) {
        SCOPED_TRACE(cap);
        SegmentSink sink(100, true);
        sightLines(renderer.scene, renderer.planes, *plane, SightBands{0.5, 0.1, 0.5, 0.1}, nullptr, 0,
                   features, sink, cap);
        const bool testing = cap >= 3;  // the plate and the triangle make three occluders
        for (size_t i = 0; i < sink.storedCount(); ++i) {
            const uint8_t flags = sink.flags()[i];
            const bool beyond = (flags & kSegmentBeyondPlane) != 0;
            if (!testing) {
                EXPECT_EQ((flags & kSegmentHidden) != 0, beyond);
            }
        }
        // With the test, two of the triangle's edges come out of the plate's shadow: two more pieces.
        EXPECT_EQ(sink.totalCount(), testing ? 9u : 7u);
    }
}

}  // namespace
}  // namespace kvr::detail
