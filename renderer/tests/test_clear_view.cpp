// Clear-view search: validation, an unobstructed view kept as it is, and a box behind a wall that gets a
// direction from which it is seen.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "box_mesh.h"
#include "renderer_state.h"

namespace kvr::detail {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kGrey[4] = {0.5f, 0.5f, 0.5f, 1.0f};

int addBox(KvRenderer& renderer, uint32_t id, std::array<float, 3> min, std::array<float, 3> max) {
    const kvtest::BoxMesh box = kvtest::boxMesh(min, max);
    return kv_renderer_add_mesh(&renderer, id, box.xyz.data(), box.vertexCount(), box.indices.data(),
                                box.indices.size(), kGrey);
}

struct Search {
    int result;
    float yaw, pitch, fraction;
};

Search clearView(KvRenderer& renderer, std::vector<uint32_t> ids, float radius, float yaw, float pitch) {
    Search search{0, yaw, pitch, -1.0f};
    search.result = kv_renderer_clear_view(&renderer, ids.data(), ids.size(), radius, &search.yaw,
                                           &search.pitch, &search.fraction);
    return search;
}

TEST(ClearView, ValidationTable) {
    KvRenderer renderer(64, 48);
    ASSERT_EQ(addBox(renderer, 1, {0, 0, 0}, {1, 1, 1}), 0);
    const uint32_t ids[1] = {1};
    float yaw = 0.3f, pitch = 0.2f, fraction = -1.0f;
    struct Row {
        const char* name;
        const uint32_t* ids;
        size_t count;
        float radius, yaw, pitch;
        float *yawOut, *pitchOut, *fractionOut;
        int expected;
    };
    const Row rows[] = {
        {"null ids", nullptr, 1, 1, 0.3f, 0.2f, &yaw, &pitch, &fraction, 1},
        {"no ids", ids, 0, 1, 0.3f, 0.2f, &yaw, &pitch, &fraction, 1},
        {"null yaw", ids, 1, 1, 0.3f, 0.2f, nullptr, &pitch, &fraction, 1},
        {"null pitch", ids, 1, 1, 0.3f, 0.2f, &yaw, nullptr, &fraction, 1},
        {"null fraction", ids, 1, 1, 0.3f, 0.2f, &yaw, &pitch, nullptr, 1},
        {"NaN yaw", ids, 1, 1, kNaN, 0.2f, &yaw, &pitch, &fraction, 1},
        {"infinite pitch", ids, 1, 1, 0.3f, kInf, &yaw, &pitch, &fraction, 1},
        {"zero radius", ids, 1, 0, 0.3f, 0.2f, &yaw, &pitch, &fraction, 1},
        {"negative radius", ids, 1, -1, 0.3f, 0.2f, &yaw, &pitch, &fraction, 1},
        {"NaN radius", ids, 1, kNaN, 0.3f, 0.2f, &yaw, &pitch, &fraction, 1},
        {"valid", ids, 1, 1, 0.3f, 0.2f, &yaw, &pitch, &fraction, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        yaw = row.yaw;
        pitch = row.pitch;
        fraction = -1.0f;
        EXPECT_EQ(kv_renderer_clear_view(&renderer, row.ids, row.count, row.radius, row.yawOut, row.pitchOut,
                                         row.fractionOut),
                  row.expected);
        if (row.expected != 0) {
            EXPECT_EQ(fraction, -1.0f) << "nothing written";
        }
    }
}

TEST(ClearView, NothingToLookAt) {
    KvRenderer renderer(64, 48);
    ASSERT_EQ(addBox(renderer, 1, {0, 0, 0}, {1, 1, 1}), 0);
    ASSERT_EQ(addBox(renderer, 2, {3, 0, 0}, {4, 1, 1}), 0);
    ASSERT_EQ(kv_renderer_remove_object(&renderer, 2), 0);
    const Search unknown = clearView(renderer, {2, 9}, 1, 0.3f, 0.2f);
    EXPECT_EQ(unknown.result, 2);
    EXPECT_EQ(unknown.fraction, -1.0f);
    EXPECT_EQ(unknown.yaw, 0.3f);
    // Hidden objects are looked at all the same.
    ASSERT_EQ(kv_renderer_set_visible(&renderer, 1, 0), 0);
    EXPECT_EQ(clearView(renderer, {9, 1}, 1, 0.3f, 0.2f).result, 0);
    // Cut away entirely: no sample remains.
    const float keepFarAway[4] = {1, 0, 0, 10};
    ASSERT_EQ(kv_renderer_set_section_planes(&renderer, keepFarAway, 1), 0);
    EXPECT_EQ(clearView(renderer, {1}, 1, 0.3f, 0.2f).result, 2);
}

TEST(ClearView, UnobstructedViewIsReturnedUnchanged) {
    KvRenderer renderer(64, 48);
    ASSERT_EQ(addBox(renderer, 1, {0, 0, 0}, {1, 1, 1}), 0);
    // Some other object, but nowhere near the line of sight.
    ASSERT_EQ(addBox(renderer, 2, {-6, -6, 0}, {-5, -5, 1}), 0);
    // Seen along a diagonal every face of the cube scores the same 0.25 + 0.75 / sqrt(3).
    const float yaw = float(kPi / 4), pitch = float(std::asin(1 / std::sqrt(3.0)));
    const Search search = clearView(renderer, {1}, 1.0f, yaw, pitch);
    ASSERT_EQ(search.result, 0);
    EXPECT_EQ(search.yaw, yaw);
    EXPECT_EQ(search.pitch, pitch);
    EXPECT_EQ(search.fraction, 1.0f);
}

TEST(ClearView, BoxBehindAWallGetsADirectionFromWhichItIsSeen) {
    KvRenderer renderer(64, 48);
    ASSERT_EQ(addBox(renderer, 1, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}), 0);
    // A wall between the box and an eye on the +x side (the eye stands about 2.7 from the box's centre).
    ASSERT_EQ(addBox(renderer, 2, {1.5f, -20, -20}, {1.6f, 20, 20}), 0);
    const float yaw = 0.0f, pitch = 0.0f;
    const Search search = clearView(renderer, {1}, 1.0f, yaw, pitch);
    ASSERT_EQ(search.result, 0);
    EXPECT_GE(search.fraction, 0.8f);
    // The eye of the direction found (at the framing distance of a sphere of radius 1) stays on the box's
    // side of the wall.
    const double distance = 1.0 / std::sin(22.5 * kPi / 180.0) * 1.05;
    const double eyeX = distance * std::cos(search.yaw) * std::cos(search.pitch);
    EXPECT_LT(eyeX, 1.5);
    // A pitch of the fan, in radians.
    const double pitchDegrees = search.pitch * 180.0 / kPi;
    EXPECT_NEAR(pitchDegrees, std::round(pitchDegrees), 1e-4);
}

TEST(ClearView, PitchIsClampedAndWrittenBackOnlyWhenASearchRan) {
    KvRenderer renderer(64, 48);
    // A plate standing in the plane x = 0, seen from straight above (the pitch 3.0 used as pi/2), is seen
    // edge-on: the score is too low and the search runs.
    const std::vector<float> xyz = {0, -1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1};
    const std::vector<uint32_t> indices = {0, 1, 2, 0, 2, 3};
    ASSERT_EQ(kv_renderer_add_mesh(&renderer, 1, xyz.data(), 4, indices.data(), 6, kGrey), 0);
    const Search steep = clearView(renderer, {1}, 2.0f, 0.0f, 3.0f);
    ASSERT_EQ(steep.result, 0);
    EXPECT_NE(steep.pitch, 3.0f);
    EXPECT_LE(std::abs(steep.pitch), float(kPi / 2));
    EXPECT_EQ(steep.fraction, 1.0f);
    // A good view is not written back at all, whatever its pitch.
    const Search kept = clearView(renderer, {1}, 2.0f, 0.0f, 0.25f);
    EXPECT_EQ(kept.yaw, 0.0f);
    EXPECT_EQ(kept.pitch, 0.25f);
}

}  // namespace
}  // namespace kvr::detail
