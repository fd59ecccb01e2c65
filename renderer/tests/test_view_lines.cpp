// View lines: feature segments within a slab about a plane, clipped to it and to the section planes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "box_mesh.h"
#include "renderer_state.h"
#include "segment_capture.h"

namespace kvr::detail {
namespace {

using kvtest::SegmentCapture;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kGrey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
// Clipped ends are computed in double and narrowed to float.
constexpr double kClipTolerance = 1e-6;

int addMesh(KvRenderer& renderer, uint32_t id, const std::vector<float>& xyz,
            const std::vector<uint32_t>& indices) {
    return kv_renderer_add_mesh(&renderer, id, xyz.data(), xyz.size() / 3, indices.data(), indices.size(),
                                kGrey);
}

int addBox(KvRenderer& renderer, uint32_t id, std::array<float, 3> min, std::array<float, 3> max) {
    const kvtest::BoxMesh box = kvtest::boxMesh(min, max);
    return addMesh(renderer, id, box.xyz, box.indices);
}

int viewLines(KvRenderer& renderer, const float plane[4], float below, float above, SegmentCapture& capture,
              size_t max = 1000) {
    return kv_renderer_view_lines(&renderer, plane, below, above, max, &SegmentCapture::onSegments, &capture);
}

TEST(ViewLines, ValidationTable) {
    struct Row {
        const char* name;
        float plane[4];
        float below, above;
        int expected;
    };
    const Row rows[] = {
        {"valid", {0, 0, 1, 0}, 0.5f, 0.5f, 0},           {"zero widths", {0, 0, 1, 0}, 0.0f, 0.0f, 0},
        {"negative below", {0, 0, 1, 0}, -0.1f, 0.5f, 1}, {"negative above", {0, 0, 1, 0}, 0.5f, -0.1f, 1},
        {"NaN below", {0, 0, 1, 0}, kNaN, 0.5f, 1},       {"infinite above", {0, 0, 1, 0}, 0.5f, kInf, 1},
        {"NaN plane", {0, kNaN, 1, 0}, 0.5f, 0.5f, 1},    {"short normal", {0, 0, 1e-10f, 0}, 0.5f, 0.5f, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KvRenderer renderer(64, 48);
        SegmentCapture capture;
        EXPECT_EQ(viewLines(renderer, row.plane, row.below, row.above, capture), row.expected);
        EXPECT_EQ(capture.calls, row.expected == 0 ? 1 : 0);
    }
    KvRenderer renderer(64, 48);
    SegmentCapture capture;
    const float plane[4] = {0, 0, 1, 0};
    EXPECT_EQ(kv_renderer_view_lines(&renderer, nullptr, 1, 1, 10, &SegmentCapture::onSegments, &capture), 1);
    EXPECT_EQ(kv_renderer_view_lines(&renderer, plane, 1, 1, 10, nullptr, &capture), 1);
    EXPECT_EQ(capture.calls, 0);
}

TEST(ViewLines, EmptySceneCallsBackOnceWithNothing) {
    KvRenderer renderer(64, 48);
    SegmentCapture capture;
    const float plane[4] = {1, 0, 0, 0};
    ASSERT_EQ(viewLines(renderer, plane, 1, 1, capture), 0);
    EXPECT_EQ(capture.calls, 1);
    EXPECT_EQ(capture.stored, 0u);
    EXPECT_EQ(capture.total, 0u);
}

// A box from (0, 0, 0) to (1, 1, 1) seen through the plane x = 0.5: its edges along x run along the
// normal and are never returned; the slab picks the faces x = 0 and x = 1.
TEST(ViewLines, SlabSelectsEdgesAndDropsThoseAlongTheNormal) {
    KvRenderer renderer(64, 48);
    ASSERT_EQ(addBox(renderer, 4, {0, 0, 0}, {1, 1, 1}), 0);
    const float plane[4] = {1, 0, 0, -0.5f};
    struct Row {
        const char* name;
        float below, above;
        size_t expected;
        float x;  // of every returned segment, when expected > 0
    };
    const Row rows[] = {
        {"both faces", 0.6f, 0.6f, 8, -1},
        {"the face beyond only", 0.6f, 0.4f, 4, 0.0f},
        {"the face above only", 0.4f, 0.6f, 4, 1.0f},
        {"neither face", 0.4f, 0.4f, 0, -1},
        {"slab edge exactly on a face", 0.5f, 0.0f, 4, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SegmentCapture capture;
        ASSERT_EQ(viewLines(renderer, plane, row.below, row.above, capture), 0);
        EXPECT_EQ(capture.total, row.expected);
        for (const auto& segment : capture.segments) {
            EXPECT_EQ(segment.id, 4u);
            EXPECT_EQ(segment.coords[0], segment.coords[3]) << "no edge along the normal";
            if (row.x >= 0) {
                EXPECT_EQ(segment.coords[0], row.x);
            }
        }
    }
}

TEST(ViewLines, SegmentsCrossingTheSlabAreClippedToIt) {
    KvRenderer renderer(64, 48);
    // A single tilted triangle: its three border edges are feature edges.
    ASSERT_EQ(addMesh(renderer, 1, {0, 0, -2, 2, 0, 2, 0, 2, 2}, {0, 1, 2}), 0);
    const float plane[4] = {0, 0, 1, 0};
    SegmentCapture capture;
    ASSERT_EQ(viewLines(renderer, plane, 0.5f, 0.25f, capture), 0);
    // The two edges from the low corner cross the slab; the top edge lies at z = 2, outside it.
    ASSERT_EQ(capture.total, 2u);
    for (const auto& segment : capture.segments) {
        const double z0 = segment.coords[2], z1 = segment.coords[5];
        EXPECT_NEAR(std::min(z0, z1), -0.5, kClipTolerance);
        EXPECT_NEAR(std::max(z0, z1), 0.25, kClipTolerance);
    }
}

TEST(ViewLines, SectionPlanesClipExceptThoseAlongTheQueryPlane) {
    KvRenderer renderer(64, 48);
    ASSERT_EQ(addMesh(renderer, 1, {0, 0, -2, 2, 0, 2, 0, 2, 2}, {0, 1, 2}), 0);
    const float plane[4] = {0, 0, 1, 0};
    SegmentCapture whole;
    ASSERT_EQ(viewLines(renderer, plane, 0.5f, 0.5f, whole), 0);
    for (const float cut : {1.0f, -1.0f}) {
        SCOPED_TRACE(cut);
        // The query plane itself (either way round) as a section plane does not clip.
        const float same[4] = {0, 0, cut, 0};
        ASSERT_EQ(kv_renderer_set_section_planes(&renderer, same, 1), 0);
        SegmentCapture capture;
        ASSERT_EQ(viewLines(renderer, plane, 0.5f, 0.5f, capture), 0);
        ASSERT_EQ(capture.total, whole.total);
        for (size_t i = 0; i < capture.segments.size(); ++i) {
            EXPECT_EQ(capture.segments[i].coords, whole.segments[i].coords);
        }
    }
    // Keep y <= 0.1: only the edge along y = 0 remains (the other edge leaves y = 0.1 below the slab).
    const float keepLowY[4] = {0, 1, 0, -0.1f};
    ASSERT_EQ(kv_renderer_set_section_planes(&renderer, keepLowY, 1), 0);
    SegmentCapture clipped;
    ASSERT_EQ(viewLines(renderer, plane, 0.5f, 0.5f, clipped), 0);
    ASSERT_EQ(clipped.total, 1u);
    EXPECT_EQ(clipped.segments[0].coords[1], 0.0f);
    EXPECT_EQ(clipped.segments[0].coords[4], 0.0f);
}

TEST(ViewLines, HiddenObjectsAndFarBoxesAreSkippedAndTheCapCounts) {
    KvRenderer renderer(64, 48);
    ASSERT_EQ(addBox(renderer, 1, {0, 0, 0}, {1, 1, 1}), 0);
    ASSERT_EQ(addBox(renderer, 2, {2, 0, 0}, {3, 1, 1}), 0);
    ASSERT_EQ(addBox(renderer, 3, {0, 0, 5}, {1, 1, 6}), 0);  // far above the slab
    const float plane[4] = {0, 0, 1, -1};                     // z = 1
    SegmentCapture capture;
    ASSERT_EQ(viewLines(renderer, plane, 0.1f, 0.1f, capture), 0);
    EXPECT_EQ(capture.total, 8u);  // the top faces of boxes 1 and 2
    ASSERT_EQ(kv_renderer_set_visible(&renderer, 2, 0), 0);
    SegmentCapture capped;
    ASSERT_EQ(viewLines(renderer, plane, 0.1f, 0.1f, capped, 3), 0);
    EXPECT_EQ(capped.total, 4u);
    EXPECT_EQ(capped.stored, 3u);
    for (const auto& segment : capped.segments) EXPECT_EQ(segment.id, 1u);
}

}  // namespace
}  // namespace kvr::detail
