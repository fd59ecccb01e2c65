// The orbit camera through the C interface, on a renderer without an engine and with a clock the test
// drives: exact values, gestures, transitions, framing, near and far planes, and projection.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "box_mesh.h"
#include "frame_tick.h"
#include "renderer_state.h"

namespace kvr::detail {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The renderer's clock reads this value. Each TestRenderer resets it to 0, and tests move it
// forward in steps of kSecond.
int64_t fakeNow = 0;
int64_t fakeClock() {
    return fakeNow;
}
constexpr int64_t kSecond = 1'000'000'000;

// A renderer whose camera reads fakeClock. Its constructor also sets the time back to 0, and
// transitions measure their progress from that point.
struct TestRenderer : KvRenderer {
    TestRenderer(uint32_t width = 800, uint32_t height = 600) : KvRenderer(width, height) {
        fakeNow = 0;
        camera.clock = &fakeClock;
    }
    KvRenderer* handle() { return this; }
    // Reads the state through the C interface. The zero-initialised result means a failed call
    // returns all zeros after the EXPECT has already reported it.
    CameraState state() {
        CameraState out{};
        EXPECT_EQ(kv_renderer_get_camera_state(this, &out), 0);
        return out;
    }
    // A frame tick without drawing (this renderer has no engine).
    void tick() { kv_renderer_render(this); }
};

// The ASSERT here returns only from addBox, so a failed add reports an error but the calling test
// keeps running.
void addBox(KvRenderer* renderer, uint32_t id, std::array<float, 3> min, std::array<float, 3> max) {
    const kvtest::BoxMesh box = kvtest::boxMesh(min, max);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    ASSERT_EQ(kv_renderer_add_mesh(renderer, id, box.xyz.data(), box.vertexCount(), box.indices.data(),
                                   box.indices.size(), grey),
              0);
}

// Projects one point through the C interface and returns its pixel only when the renderer sets the
// ok flag to non-zero.
std::optional<std::array<double, 2>> project(KvRenderer* renderer, Vec3 p) {
    const float xyz[3] = {float(p.x), float(p.y), float(p.z)};
    float pixel[2];
    uint8_t ok = 9;
    EXPECT_EQ(kv_renderer_project(renderer, xyz, 1, pixel, &ok), 0);
    if (!ok) return std::nullopt;
    return std::array<double, 2>{pixel[0], pixel[1]};
}

// --- exact values -----------------------------------------------------------------------------------------

struct ExactRow {
    const char* name;
    double actual;
    double expected;
};

// Compares with exact equality, so each expected value is the precise double the camera produces.
// Each block starts from a fresh renderer.
TEST(Camera, ExactValuesTable) {
    std::vector<ExactRow> rows;
    {
        TestRenderer r;
        const CameraState s = r.state();
        rows.push_back({"default target x", s.targetX, 0.0});
        rows.push_back({"default target y", s.targetY, 0.0});
        rows.push_back({"default target z", s.targetZ, 0.0});
        rows.push_back({"default distance", s.distance, 10.0});
        rows.push_back({"default yaw", s.yaw, -0.6});
        rows.push_back({"default pitch", s.pitch, 0.45});
        rows.push_back({"default view angle", r.camera.current.fovDegrees, 45.0});
        // The near and far planes are computed on a frame tick. With nothing visible, they come
        // out as 0.1 and 1000.
        r.tick();
        rows.push_back({"near with nothing visible", r.camera.clip.nearDistance, 0.1});
        rows.push_back({"far with nothing visible", r.camera.clip.farDistance, 1000.0});
    }
    {
        TestRenderer r;
        kv_renderer_orbit(&r, 0.0f, 10.0f);
        rows.push_back({"orbit up by 10 stops at pi/2", r.state().pitch, 1.5707963267948966});
        kv_renderer_orbit(&r, 0.0f, -20.0f);
        rows.push_back({"orbit down by 20 stops at -pi/2", r.state().pitch, -1.5707963267948966});
    }
    {
        TestRenderer r;
        kv_renderer_orbit(&r, 7.0f, 0.0f);
        // Default yaw -0.6 plus 7 gives 6.4. fmod by 2π then leaves 6.4 - 6.283185307179586 =
        // 0.11681469282041412.
        rows.push_back({"orbit yaw wraps with fmod", r.state().yaw, 0.11681469282041412});
    }
    {
        TestRenderer r;
        // Zoom multiplies the distance: 10 * 1e9 = 1e10 is clamped to 1e7, and 1e7 * 1e-30 is
        // clamped to 0.001.
        kv_renderer_zoom(&r, 1e9f);
        rows.push_back({"zoom clamps at 1e7", r.state().distance, 1e7});
        kv_renderer_zoom(&r, 1e-30f);
        rows.push_back({"zoom clamps at 0.001", r.state().distance, 0.001});
    }
    {
        TestRenderer r;
        kv_renderer_set_parallel(&r, 1);
        rows.push_back({"parallel view angle", r.camera.current.fovDegrees, 0.5});
        // The visible size at the target is kept: 10 * tan(22.5°) / tan(0.25°) ≈ 10 * 0.414214 /
        // 0.00436335 ≈ 949.30.
        rows.push_back({"parallel distance", r.state().distance, 949.3015331425842});
        kv_renderer_set_parallel(&r, 0);
        rows.push_back({"perspective again", r.camera.current.fovDegrees, 45.0});
    }
    {
        TestRenderer r;
        kv_renderer_set_view(&r, 100.0f, 0.45f);
        rows.push_back({"set view without transition keeps the yaw as given", r.state().yaw, 100.0});
    }
    {
        TestRenderer r;
        kv_renderer_set_transition(&r, 1.0f);
        kv_renderer_set_view(&r, 100.0f, 0.45f);
        // 100 reduced by 15 turns (94.2478) gives 5.7522, and one more turn back gives -0.53096,
        // the equivalent of 100 nearest to the current -0.6.
        rows.push_back({"set view with transition turns the short way", r.state().yaw, -0.5309649148733854});
    }
    {
        TestRenderer r;
        const CameraState start{0, 0, 0, 10, 3.0, 0.2};
        ASSERT_EQ(kv_renderer_set_camera_state(&r, &start), 0);
        kv_renderer_set_transition(&r, 1.0f);
        kv_renderer_set_view(&r, -3.0f, 0.2f);
        // -3 + 2π = 3.2832 lies 0.28 from 3, while -3 lies 6 away, so the end yaw is left outside
        // [-π, π].
        rows.push_back({"transition from yaw 3 to -3 ends at", r.state().yaw, 3.2831853071795862});
        // At exactly one second into a one-second transition, the tick lands on the end value with
        // no rounding left over.
        fakeNow = kSecond;
        r.tick();
        rows.push_back({"transition end reached", r.camera.current.yaw, 3.2831853071795862});
    }
    for (const ExactRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.actual, row.expected);
    }
}

TEST(Camera, ParallelOffRestoresTheDistanceWithinRounding) {
    TestRenderer r;
    kv_renderer_set_parallel(&r, 1);
    kv_renderer_set_parallel(&r, 0);
    // The distance is scaled one way and then back, which can leave an error in the last bits,
    // hence NEAR rather than EQ.
    EXPECT_NEAR(r.state().distance, 10.0, 1e-12);
    // Switching to the mode in force changes nothing.
    kv_renderer_set_parallel(&r, 0);
    EXPECT_NEAR(r.state().distance, 10.0, 1e-12);
}

// Each call gets a non-finite, zero or negative argument, or, for frame_all, nothing to frame.
// None of them may move the view, set a pivot or set a transition time.
TEST(Camera, IgnoredInputsChangeNothing) {
    TestRenderer r;
    const ViewState before = r.camera.current;
    kv_renderer_zoom(&r, 0.0f);
    kv_renderer_zoom(&r, -2.0f);
    kv_renderer_zoom(&r, kNaN);
    kv_renderer_zoom(&r, kInf);
    kv_renderer_orbit(&r, kNaN, 0.1f);
    kv_renderer_orbit(&r, 0.1f, kInf);
    kv_renderer_pan(&r, kNaN, 1.0f);
    kv_renderer_zoom_at(&r, 2.0f, kNaN, 1.0f);
    kv_renderer_zoom_at(&r, -1.0f, 10.0f, 10.0f);
    kv_renderer_set_view(&r, kNaN, 0.0f);
    kv_renderer_frame_sphere(&r, 0, 0, 0, 0.0f);
    kv_renderer_frame_sphere(&r, 0, 0, kNaN, 1.0f);
    kv_renderer_frame_sphere(&r, 0, 0, 0, -1.0f);
    kv_renderer_set_pivot(&r, kNaN, 0, 0);
    kv_renderer_set_transition(&r, kNaN);
    kv_renderer_frame_all(&r);  // nothing visible
    EXPECT_EQ(r.camera.current, before);
    EXPECT_FALSE(r.camera.pivotSet);
    EXPECT_EQ(r.camera.transitionSeconds, 0.0);
}

// --- camera state ----------------------------------------------------------------------------------------

TEST(Camera, SetStateValidationTable) {
    struct Row {
        const char* name;
        CameraState state;
        int expected;
    };
    // Fields in order: target x, y, z, then distance, yaw, pitch. A result of 0 means accepted and
    // 1 means rejected.
    const Row rows[] = {
        {"valid", {1, 2, 3, 5, 0.5, 0.25}, 0},
        {"NaN target", {kNaN, 2, 3, 5, 0.5, 0.25}, 1},
        {"infinite yaw", {1, 2, 3, 5, kInf, 0.25}, 1},
        {"NaN pitch", {1, 2, 3, 5, 0.5, kNaN}, 1},
        {"zero distance", {1, 2, 3, 0, 0.5, 0.25}, 1},
        {"negative distance", {1, 2, 3, -1, 0.5, 0.25}, 1},
        {"infinite distance", {1, 2, 3, kInf, 0.5, 0.25}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestRenderer r;
        // The pivot is set first so that each row shows an accepted state clearing it and a
        // rejected state leaving it in place.
        kv_renderer_set_pivot(&r, 1, 1, 1);
        EXPECT_EQ(kv_renderer_set_camera_state(&r, &row.state), row.expected);
        EXPECT_EQ(r.camera.pivotSet, row.expected != 0) << "an accepted state forgets the pivot";
        if (row.expected == 0) {
            const CameraState s = r.state();
            EXPECT_EQ(s.targetX, 1.0);
            EXPECT_EQ(s.distance, 5.0);
            EXPECT_EQ(s.yaw, 0.5);
            EXPECT_EQ(s.pitch, 0.25);
        }
    }
    TestRenderer r;
    EXPECT_EQ(kv_renderer_set_camera_state(&r, nullptr), 1);
    EXPECT_EQ(kv_renderer_get_camera_state(&r, nullptr), 1);
    // An out-of-range pitch of 4.0 is accepted and clamped to π/2 instead of being rejected.
    const CameraState steep{0, 0, 0, 5, 0, 4.0};
    ASSERT_EQ(kv_renderer_set_camera_state(&r, &steep), 0);
    EXPECT_EQ(r.state().pitch, kPi / 2) << "pitch is clamped";
}

// --- transitions -----------------------------------------------------------------------------------------

TEST(Camera, TransitionMovesOnlyWithFrameTicks) {
    TestRenderer r;
    kv_renderer_set_transition(&r, 2.0f);
    const CameraState target{4, 0, 0, 20, 0.5, 0.25};
    ASSERT_EQ(kv_renderer_set_camera_state(&r, &target), 0);
    // The state reported is the transition's end, while the eye moves only when a tick happens.
    EXPECT_EQ(kv_renderer_animating(&r), 1);
    // The state reported is where the camera is heading; the eye is still where it was.
    EXPECT_EQ(r.state().targetX, 4.0);
    float eye[3], dir[3], nearDistance;
    ASSERT_EQ(kv_renderer_camera(&r, eye, dir, &nearDistance), 0);
    const Vec3 startEye = eyePosition(ViewState{});
    EXPECT_FLOAT_EQ(eye[0], float(startEye.x));

    // At t = 1 s of 2 s, the fraction is 0.5 and smoothstep 3t² - 2t³ gives 0.75 - 0.25 = 0.5.
    // Target x goes 0→4 and lands at 2. Distance goes 10→20 and lands at √200 ≈ 14.14, not the
    // linear 15.
    fakeNow = kSecond;  // halfway: smoothstep gives 0.5
    r.tick();
    EXPECT_EQ(kv_renderer_animating(&r), 1);
    EXPECT_DOUBLE_EQ(r.camera.current.target.x, 2.0);
    EXPECT_DOUBLE_EQ(r.camera.current.yaw, -0.6 + (0.5 - -0.6) * 0.5);
    EXPECT_DOUBLE_EQ(r.camera.current.distance, std::sqrt(10.0 * 20.0)) << "geometric in the visible size";
    ASSERT_EQ(kv_renderer_camera(&r, eye, dir, &nearDistance), 0);
    const Vec3 midEye = eyePosition(r.camera.current);
    EXPECT_FLOAT_EQ(eye[0], float(midEye.x));
    EXPECT_NE(eye[0], float(startEye.x));

    // Three seconds is past the two-second end, so the values are exactly the target and animation
    // has stopped.
    fakeNow = 3 * kSecond;
    r.tick();
    EXPECT_EQ(kv_renderer_animating(&r), 0);
    EXPECT_EQ(r.camera.current.target.x, 4.0);
    EXPECT_EQ(r.camera.current.distance, 20.0);
}

TEST(Camera, GestureEndsATransitionWhereItStands) {
    TestRenderer r;
    kv_renderer_set_transition(&r, 1.0f);
    kv_renderer_set_view(&r, 1.0f, 0.2f);
    fakeNow = kSecond / 4;
    r.tick();
    const double yawThen = r.camera.current.yaw;
    // Even an orbit by zero counts as a gesture: it stops the transition and keeps the yaw reached
    // at the quarter second.
    kv_renderer_orbit(&r, 0.0f, 0.0f);
    EXPECT_EQ(kv_renderer_animating(&r), 0);
    EXPECT_EQ(r.camera.current.yaw, yawThen);
    EXPECT_EQ(r.state().yaw, yawThen);
}

TEST(Camera, ChangesDuringATransitionBuildOnItsEnd) {
    TestRenderer r;
    kv_renderer_set_transition(&r, 1.0f);
    kv_renderer_set_view(&r, 1.0f, 0.2f);
    // The change is applied to transitionEnd. Pitch there is the float 0.2f widened to double, so
    // it is compared against 0.2f and not 0.2.
    kv_renderer_set_parallel(&r, 1);  // from the transition's end state
    EXPECT_EQ(r.camera.transitionEnd.yaw, 1.0);
    EXPECT_EQ(r.camera.transitionEnd.pitch, 0.2f);
    EXPECT_EQ(r.camera.transitionEnd.fovDegrees, 0.5);
}

TEST(Camera, ZeroTransitionCompletesAtTheNextTick) {
    TestRenderer r;
    kv_renderer_set_transition(&r, 5.0f);
    kv_renderer_set_view(&r, 1.0f, 0.2f);
    // A negative time becomes 0. The pending transition then finishes on the next tick even though
    // the clock has not moved.
    kv_renderer_set_transition(&r, -3.0f);
    EXPECT_EQ(r.camera.transitionSeconds, 0.0);
    r.tick();
    EXPECT_EQ(kv_renderer_animating(&r), 0);
    EXPECT_EQ(r.camera.current.yaw, 1.0);
}

// --- framing -----------------------------------------------------------------------------------------------

TEST(Camera, FrameSphereUsesTheSmallerViewAngle) {
    // Distance is radius / sin(half the smaller view angle) * 1.05. Wide: 2 / sin(22.5°) * 1.05 ≈
    // 5.49. Tall at aspect 0.5: the half-angle is atan(0.4142 * 0.5) ≈ 0.2043 rad, giving ≈ 10.35.
    TestRenderer wide(1000, 500);
    TestRenderer tall(500, 1000);
    kv_renderer_frame_sphere(&wide, 1, 2, 3, 2.0f);
    kv_renderer_frame_sphere(&tall, 1, 2, 3, 2.0f);
    const double half = 22.5 * kPi / 180.0;
    EXPECT_DOUBLE_EQ(wide.state().distance, 2.0 / std::sin(half) * 1.05);
    EXPECT_DOUBLE_EQ(tall.state().distance, 2.0 / std::sin(std::atan(std::tan(half) * 0.5)) * 1.05);
    EXPECT_GT(tall.state().distance, wide.state().distance);
    EXPECT_EQ(wide.state().targetZ, 3.0);
    EXPECT_EQ(wide.state().yaw, -0.6) << "framing keeps the direction";
}

TEST(Camera, FrameAllFramesVisibleObjectsAndForgetsThePivot) {
    TestRenderer r;
    addBox(&r, 1, {0, 0, 0}, {2, 2, 2});
    addBox(&r, 2, {10, 0, 0}, {12, 2, 2});
    kv_renderer_set_pivot(&r, 5, 5, 5);
    ASSERT_EQ(kv_renderer_set_visible(&r, 1, 0), 0);
    ASSERT_EQ(kv_renderer_set_visible(&r, 2, 0), 0);
    // With every object hidden, frame_all keeps the pivot and the distance of 10.
    kv_renderer_frame_all(&r);
    EXPECT_TRUE(r.camera.pivotSet) << "nothing visible: nothing happens";
    EXPECT_EQ(r.state().distance, 10.0);

    ASSERT_EQ(kv_renderer_set_visible(&r, 2, 1), 0);
    // Only box 2 is visible. It is centred at (11, 1, 1) with a half-diagonal of √3, so the
    // distance is √3 / sin(22.5°) * 1.05 ≈ 4.75.
    kv_renderer_frame_all(&r);
    EXPECT_FALSE(r.camera.pivotSet);
    EXPECT_EQ(r.state().targetX, 11.0);
    const double radius = std::sqrt(3.0);
    EXPECT_DOUBLE_EQ(r.state().distance, radius / std::sin(22.5 * kPi / 180.0) * 1.05);
}

// --- gestures ------------------------------------------------------------------------------------------

TEST(Camera, PanMovesTheSceneWithTheCursor) {
    TestRenderer r;
    // A drag moves what lies at the target's depth by exactly the dragged pixels.
    const Vec3 point = r.camera.current.target;
    const auto before = project(&r, point);
    // Screen y grows downwards, so the drag of -12 moves the target's projection 12 pixels up.
    kv_renderer_pan(&r, 30.0f, -12.0f);
    const auto after = project(&r, point);
    ASSERT_TRUE(before && after);
    EXPECT_NEAR((*after)[0] - (*before)[0], 30.0, 1e-3);
    EXPECT_NEAR((*after)[1] - (*before)[1], -12.0, 1e-3);
}

TEST(Camera, OrbitAboutThePivotKeepsItOnScreen) {
    TestRenderer r;
    const Vec3 pivot{2, 1, 0.5};
    kv_renderer_set_pivot(&r, 2, 1, 0.5f);
    const auto before = project(&r, pivot);
    kv_renderer_orbit(&r, 0.7f, -0.2f);
    const auto after = project(&r, pivot);
    ASSERT_TRUE(before && after);
    EXPECT_NEAR((*after)[0], (*before)[0], 1e-3);
    EXPECT_NEAR((*after)[1], (*before)[1], 1e-3);
    kv_renderer_clear_pivot(&r);
    EXPECT_FALSE(r.camera.pivotSet);
}

TEST(Camera, ZoomWithAPivotMovesTheEyeTowardsIt) {
    TestRenderer r;
    const Vec3 pivot{1, -1, 0.5};
    kv_renderer_set_pivot(&r, 1, -1, 0.5f);
    const auto before = project(&r, pivot);
    // 10 * 0.5 = 5, and the eye moves along the line to the pivot, so the pivot's pixel stays the
    // same.
    kv_renderer_zoom(&r, 0.5f);
    EXPECT_EQ(r.state().distance, 5.0);
    const auto after = project(&r, pivot);
    ASSERT_TRUE(before && after);
    EXPECT_NEAR((*after)[0], (*before)[0], 1e-3);
    EXPECT_NEAR((*after)[1], (*before)[1], 1e-3);
}

TEST(Camera, ZoomAtKeepsThePointUnderTheCursorInTheTargetPlane) {
    TestRenderer r;
    const double px = 600, py = 150;
    // The point under the cursor in the plane of the target, facing the camera.
    const ViewState start = r.camera.current;
    const CameraBasis basis = cameraBasis(start.yaw, start.pitch);
    // World units per pixel at the target's depth for a 600-pixel-tall view: 2 * 10 * tan(22.5°) /
    // 600 ≈ 0.0138. The cursor sits 200 right of and 150 above the centre (400, 300).
    const double k = 2 * start.distance * std::tan(22.5 * kPi / 180.0) / 600.0;
    const Vec3 underCursor = start.target + basis.right * ((px - 400) * k) + basis.up * ((300 - py) * k);
    kv_renderer_zoom_at(&r, 0.5f, float(px), float(py));
    EXPECT_EQ(r.state().distance, 5.0);
    const auto after = project(&r, underCursor);
    ASSERT_TRUE(after);
    EXPECT_NEAR((*after)[0], px, 1e-3);
    EXPECT_NEAR((*after)[1], py, 1e-3);
    // Outside the viewport, with a pivot: a plain zoom about the pivot.
    kv_renderer_set_pivot(&r, 0, 0, 0);
    const Vec3 target = r.camera.current.target;
    // x = -5 lies outside the viewport, so the target is scaled away from the pivot at the origin
    // and its x doubles.
    kv_renderer_zoom_at(&r, 2.0f, -5.0f, 10.0f);
    EXPECT_EQ(r.state().distance, 10.0);
    EXPECT_NEAR(r.camera.current.target.x, target.x * 2, 1e-12);
}

// --- near and far
// ----------------------------------------------------------------------------------------------

TEST(Camera, PlanesFollowTheVisibleObjectsAndTheHelperMesh) {
    TestRenderer r;
    addBox(&r, 1, {-1, -1, -1}, {1, 1, 1});
    r.tick();
    const Vec3 eye = eyePosition(r.camera.current);
    const double l = length(eye), radius = std::sqrt(3.0);
    // A unit box has bounding radius √3. At eye distance l = 10, near is ≈ 8.27 and far is ≈
    // 11.73.
    EXPECT_DOUBLE_EQ(r.camera.clip.nearDistance, l - radius);
    EXPECT_DOUBLE_EQ(r.camera.clip.farDistance, l + radius);

    // The eye inside the bounds: near is a fraction of the far end.
    kv_renderer_zoom(&r, 0.01f);
    r.tick();
    const double inside = length(eyePosition(r.camera.current));
    EXPECT_DOUBLE_EQ(r.camera.clip.nearDistance, (inside + radius) * 1e-4);
    EXPECT_DOUBLE_EQ(r.camera.clip.farDistance, inside + radius);

    // A large helper mesh widens the far plane only.
    const float xyz[9] = {-100, -100, 0, 100, -100, 0, 0, 100, 0};
    // One packed colour per vertex, with all bits set.
    const uint32_t colours[3] = {~0u, ~0u, ~0u};
    const uint32_t indices[3] = {0, 1, 2};
    ASSERT_EQ(kv_renderer_set_helper_mesh(&r, xyz, colours, 3, indices, 3), 0);
    r.tick();
    const Vec3 helperCentre{0, 0, 0};
    EXPECT_DOUBLE_EQ(r.camera.clip.farDistance, length(eyePosition(r.camera.current) - helperCentre) +
                                                    std::sqrt(200.0 * 200 + 200 * 200) / 2);
    EXPECT_DOUBLE_EQ(r.camera.clip.nearDistance, (inside + radius) * 1e-4);

    float eyeOut[3], dir[3], nearDistance;
    ASSERT_EQ(kv_renderer_camera(&r, eyeOut, dir, &nearDistance), 0);
    // The near distance is handed out as a float, and each null output pointer is refused with
    // result 1.
    EXPECT_EQ(nearDistance, float(r.camera.clip.nearDistance));
    EXPECT_NEAR(std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]), 1.0, 1e-6);
    EXPECT_EQ(kv_renderer_camera(&r, nullptr, dir, &nearDistance), 1);
    EXPECT_EQ(kv_renderer_camera(&r, eyeOut, nullptr, &nearDistance), 1);
    EXPECT_EQ(kv_renderer_camera(&r, eyeOut, dir, nullptr), 1);
}

// --- projection -------------------------------------------------------------------------------------------

// The point at `depth` along the view direction under pixel (px, py): the inverse of the projection.
Vec3 unproject(const ViewState& state, double px, double py, double depth, uint32_t width, uint32_t height) {
    const CameraBasis basis = cameraBasis(state.yaw, state.pitch);
    const double h = std::tan(state.fovDegrees * kPi / 180.0 / 2.0);
    const double sx = (px / width * 2.0 - 1.0) * h * (double(width) / height);
    const double sy = (1.0 - py / height * 2.0) * h;
    const Vec3 direction = basis.forward() + basis.right * sx + basis.up * sy;
    return eyePosition(state) + direction * depth;
}

TEST(Camera, ProjectAndUnprojectRoundTrip) {
    const Vec3 points[] = {{0, 0, 0}, {1, 2, 3}, {-4, 0.5, -1}, {0.001, -0.002, 0.003}, {3, -3, 1}};
    // Variant 0 is 640×480 default, 1 is 800×480 parallel (a 0.5° perspective), and 2 is 960×480
    // orbited.
    for (int variant = 0; variant < 3; ++variant) {
        TestRenderer r(640 + 160 * variant, 480);
        if (variant == 1) kv_renderer_set_parallel(&r, 1);
        if (variant == 2) kv_renderer_orbit(&r, 2.0f, -0.9f);
        const ViewState state = r.camera.current;
        const CameraBasis basis = cameraBasis(state.yaw, state.pitch);
        for (const Vec3& p : points) {
            SCOPED_TRACE(variant);
            const std::optional<PixelPoint> pixel = projectPoint(state, p, r.width, r.height);
            ASSERT_TRUE(pixel.has_value());
            const double depth = dot(basis.forward(), p - eyePosition(state));
            const Vec3 back = unproject(state, pixel->x, pixel->y, depth, r.width, r.height);
            // Tolerance: a few units in the last place of the eye distance.
            const double tolerance = 1e-12 * (state.distance + length(p));
            EXPECT_NEAR(back.x, p.x, tolerance);
            EXPECT_NEAR(back.y, p.y, tolerance);
            EXPECT_NEAR(back.z, p.z, tolerance);
        }
    }
}

TEST(Camera, ProjectTargetToTheCentreAndRefuseWhatIsNotInFront) {
    TestRenderer r(800, 600);
    const auto centre = project(&r, {0, 0, 0});
    ASSERT_TRUE(centre);
    EXPECT_NEAR((*centre)[0], 400.0, 1e-3);
    EXPECT_NEAR((*centre)[1], 300.0, 1e-3);

    // An eye that floats hold exactly, so the eye point itself has depth 0.
    const CameraState alongX{0, 0, 0, 10, 0, 0};
    ASSERT_EQ(kv_renderer_set_camera_state(&r, &alongX), 0);
    const Vec3 eye = eyePosition(r.camera.current);
    // The target is the origin, so doubling the eye puts this point twice as far out along the
    // same line, behind the eye.
    const Vec3 behind = eye * 2.0;
    const float xyz[12] = {float(eye.x),
                           float(eye.y),
                           float(eye.z),
                           float(behind.x),
                           float(behind.y),
                           float(behind.z),
                           kNaN,
                           0,
                           0,
                           0.5f,
                           0.5f,
                           0.5f};
    // The outputs are prefilled with 7 and 9 so the checks show the call writes 0 pixels and a 0
    // flag for each refused point.
    float pixels[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    uint8_t ok[4] = {9, 9, 9, 9};
    ASSERT_EQ(kv_renderer_project(&r, xyz, 4, pixels, ok), 0);
    EXPECT_EQ(ok[0], 0) << "the eye itself";
    EXPECT_EQ(ok[1], 0) << "behind the eye";
    EXPECT_EQ(ok[2], 0) << "not finite";
    EXPECT_EQ(ok[3], 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pixels[i], 0.0f);
    EXPECT_EQ(kv_renderer_project(&r, nullptr, 1, pixels, ok), 1);
    EXPECT_EQ(kv_renderer_project(&r, xyz, 1, nullptr, ok), 1);
    EXPECT_EQ(kv_renderer_project(&r, xyz, 1, pixels, nullptr), 1);
    // With a count of 0 there is nothing to read or write, so null buffers are accepted.
    EXPECT_EQ(kv_renderer_project(&r, nullptr, 0, nullptr, nullptr), 0);
}

TEST(Camera, OrbitStraightDownHasAValidUpVector) {
    TestRenderer r;
    // Pitch is clamped at π/2, which looks straight down. Up must stay a unit vector perpendicular
    // to back, and the projection must still succeed.
    kv_renderer_orbit(&r, 0.0f, 10.0f);
    const CameraBasis basis = cameraBasis(r.camera.current.yaw, r.camera.current.pitch);
    EXPECT_NEAR(length(basis.up), 1.0, 1e-15);
    EXPECT_NEAR(dot(basis.up, basis.back), 0.0, 1e-15);
    EXPECT_NEAR(basis.back.z, 1.0, 1e-15);
    EXPECT_TRUE(project(&r, {0.5, 0.5, 0}).has_value());
}

}  // namespace
}  // namespace kvr::detail
