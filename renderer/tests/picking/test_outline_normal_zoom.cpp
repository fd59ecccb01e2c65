// Face outline, object normal and zoom towards the surface, through the C interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "picking.h"
#include "picking_scene.h"

namespace kvr::test {
namespace {

// One scene holds box 4 and cylinder 6; each outline request is answered through its callback by
// the render that outline() runs, and the sentinel id 0xFFFFFFFF left in place would show the
// callback never ran.
TEST(FaceOutline, BoxFaceCylinderSideAndBackground) {
    PickingScene scene;
    scene.add(4, box(1, 2, 3));
    scene.add(6, cylinder(1, 2, 32, 5, 0));
    scene.look({2.5, 1, 1}, 14, -1.2, 0.5);

    // The top face of box(1, 2, 3) lies at z = 3, so all four corner points carry that height.
    const Outline face = scene.outline(scene.pixelOf({0.5, 1, 3}));  // top face of the box
    EXPECT_EQ(face.id, 4u);
    EXPECT_TRUE(face.planar);
    ASSERT_EQ(face.loopSizes, std::vector<uint32_t>{4});
    for (int i = 0; i < 4; ++i) EXPECT_EQ(face.points[3 * i + 2], 3.0f);

    // The curved side is one non-planar patch bounded by both 32-vertex rims: 64 points of three
    // floats each.
    const Outline side = scene.outline(scene.pixelOf({5, -1, 1}));  // cylinder side facing the eye
    EXPECT_EQ(side.id, 6u);
    EXPECT_FALSE(side.planar);
    EXPECT_EQ(side.loopSizes, (std::vector<uint32_t>{32, 32}));
    EXPECT_EQ(side.points.size(), 3u * 64);

    // Pixel (0, 0) is background: the callback still runs, with id 0, not planar and no loops or
    // points.
    const Outline none = scene.outline(0, 0);
    EXPECT_EQ(none.id, 0u);
    EXPECT_FALSE(none.planar);
    EXPECT_TRUE(none.loopSizes.empty());
    EXPECT_TRUE(none.points.empty());
}

// Unlike a pick queued from a pick callback, which waits for the next render, an outline queued
// that way is answered within the same render.
TEST(FaceOutline, OutlineQueuedFromAPickCallbackIsAnsweredInTheSameRender) {
    PickingScene scene;
    scene.add(4, box(1, 2, 3));
    scene.look({0.5, 1, 1.5}, 12, -1.2, 0.5);
    const auto pixel = scene.pixelOf({0.5, 1, 3});
    struct Log {
        KvRenderer* renderer;
        std::array<uint32_t, 2> pixel;
        std::vector<std::string> events;
    } log{&scene.renderer, pixel, {}};
    ASSERT_EQ(kv_renderer_pick(
                  &scene.renderer, pixel[0], pixel[1],
                  [](uint32_t id, void* user) {
                      Log& l = *static_cast<Log*>(user);
                      l.events.push_back("pick " + std::to_string(id));
                      // Captureless lambdas convert to the C callback pointers; the Log struct
                      // travels as the user pointer.
                      kv_renderer_face_outline(
                          l.renderer, l.pixel[0], l.pixel[1],
                          [](uint32_t id2, bool, const float*, const uint32_t*, size_t loops, void* u) {
                              static_cast<Log*>(u)->events.push_back("outline " + std::to_string(id2) + " " +
                                                                     std::to_string(loops));
                          },
                          &l);
                  },
                  &log),
              0);
    kv_renderer_render(&scene.renderer);
    // "outline 4 1": the box face again, bounded by a single loop.
    EXPECT_EQ(log.events, (std::vector<std::string>{"pick 4", "outline 4 1"}));
}

// Box(1, 2, 3) has faces of area 2, 3 and 6, twice each, 22 in all; the two faces along x cover
// 12, which matches the expected normal (1, 0, 0) and fraction 12 / 22.
TEST(ObjectNormal, ThroughTheInterface) {
    PickingScene scene;
    scene.add(2, box(1, 2, 3));
    float n[3] = {0, 0, 0}, fraction = 0;
    ASSERT_EQ(kv_renderer_object_normal(&scene.renderer, 2, n, &fraction), 0);
    EXPECT_NEAR(n[0], 1, 1e-6);
    EXPECT_NEAR(n[1], 0, 1e-6);
    EXPECT_NEAR(n[2], 0, 1e-6);
    EXPECT_NEAR(fraction, 12.0 / 22.0, 1e-6);
    // Hidden objects are found; unknown and removed ones are not; null pointers are refused.
    ASSERT_EQ(kv_renderer_set_visible(&scene.renderer, 2, 0), 0);
    // Return codes seen here: 0 found, 1 null argument, 2 unknown or no usable triangle.
    EXPECT_EQ(kv_renderer_object_normal(&scene.renderer, 2, n, &fraction), 0);
    EXPECT_EQ(kv_renderer_object_normal(&scene.renderer, 3, n, &fraction), 2);
    EXPECT_EQ(kv_renderer_object_normal(&scene.renderer, 2, nullptr, &fraction), 1);
    EXPECT_EQ(kv_renderer_object_normal(&scene.renderer, 2, n, nullptr), 1);
    EXPECT_EQ(kv_renderer_object_normal(nullptr, 2, n, &fraction), 1);
    ASSERT_EQ(kv_renderer_remove_object(&scene.renderer, 2), 0);
    EXPECT_EQ(kv_renderer_object_normal(&scene.renderer, 2, n, &fraction), 2);
    // Only degenerate triangles: no usable triangle, outputs untouched.
    Mesh flat;
    // Three collinear vertices give a triangle of zero area.
    flat.triangle(flat.vertex(0, 0, 0), flat.vertex(1, 0, 0), flat.vertex(2, 0, 0));
    scene.add(8, flat);
    // Sentinel value to show a failed call leaves the outputs as they were.
    n[0] = 7;
    EXPECT_EQ(kv_renderer_object_normal(&scene.renderer, 8, n, &fraction), 2);
    EXPECT_EQ(n[0], 7);
}

TEST(ZoomAt, KeepsTheSurfacePointUnderThePixel) {
    PickingScene scene;
    scene.add(1, box(10, 10, 10));
    scene.look({5, 5, 5}, 60, 0.5, 0.7);
    // The .5 offsets put the cursor on the pixel centre; the uint32_t casts give pixel (230, 120),
    // the same pixel pickRay tests.
    const float px = 230.5f, py = 120.5f;
    detail::PickHit hit;
    ASSERT_EQ(detail::pickRay(scene.renderer, uint32_t(px), uint32_t(py), &hit), 1u);
    const float point[3] = {float(hit.point.x), float(hit.point.y), float(hit.point.z)};

    kv_renderer_zoom_at(&scene.renderer, 0.5f, px, py);
    CameraState state;
    ASSERT_EQ(kv_renderer_get_camera_state(&scene.renderer, &state), 0);
    // The target moved to the surface's depth, then halfway towards the eye.
    EXPECT_NEAR(state.distance, hit.t * 0.5, 1e-9 * hit.t);
    float pixel[2];
    uint8_t ok = 0;
    ASSERT_EQ(kv_renderer_project(&scene.renderer, point, 1, pixel, &ok), 0);
    ASSERT_EQ(ok, 1);
    // The surface point still projects onto the cursor within a thousandth of a pixel.
    EXPECT_NEAR(pixel[0], px, 1e-3);
    EXPECT_NEAR(pixel[1], py, 1e-3);
    // Afterwards the same pixel still picks the same surface point.
    kv_renderer_render(&scene.renderer);
    detail::PickHit again;
    ASSERT_EQ(detail::pickRay(scene.renderer, uint32_t(px), uint32_t(py), &again), 1u);
    EXPECT_NEAR(again.point.x, hit.point.x, 1e-4);
    EXPECT_NEAR(again.point.y, hit.point.y, 1e-4);
    EXPECT_NEAR(again.point.z, hit.point.z, 1e-4);
}

TEST(ZoomAt, OverBackgroundMovesTowardsThePointOnTheTargetPlane) {
    PickingScene scene;
    scene.add(1, box(1, 1, 1));
    scene.look({0.5, 0.5, 0.5}, 10, 0.5, 0.7);
    CameraState before;
    ASSERT_EQ(kv_renderer_get_camera_state(&scene.renderer, &before), 0);
    // With no surface under the cursor the distance still halves, from 10 to 5.
    kv_renderer_zoom_at(&scene.renderer, 0.5f, 10.5f, 10.5f);  // a corner pixel, nothing under it
    CameraState after;
    ASSERT_EQ(kv_renderer_get_camera_state(&scene.renderer, &after), 0);
    EXPECT_NEAR(after.distance, 5.0, 1e-12);
    // The target moved halfway to the point under the cursor in the target's plane.
    const double moved = std::hypot(after.targetX - before.targetX, after.targetY - before.targetY,
                                    after.targetZ - before.targetZ);
    // Moving more than 0.5 shows the target slid towards the cursor's point, not only along the
    // view line.
    EXPECT_GT(moved, 0.5);
}

}  // namespace
}  // namespace kvr::test
