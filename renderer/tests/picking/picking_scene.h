// A renderer without an engine (its CPU state is all picking reads), driven through the C interface:
// meshes added, the camera set, requests queued and answered by kv_renderer_render, whose frame tick
// runs even though nothing is drawn.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "kv_renderer.h"
#include "mesh_fixtures.h"
#include "renderer_state.h"

namespace kvr::test {

struct Outline {
    uint32_t id = 0;
    bool planar = false;
    std::vector<float> points;
    std::vector<uint32_t> loopSizes;
};

class PickingScene {
public:
    PickingScene(uint32_t width = 400, uint32_t height = 300) : renderer(width, height) {}

    void add(uint32_t id, const Mesh& mesh) {
        static constexpr float kGrey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        ASSERT_EQ(kv_renderer_add_mesh(&renderer, id, mesh.xyz.data(), mesh.xyz.size() / 3,
                                       mesh.indices.data(), mesh.indices.size(), kGrey),
                  0);
    }

    // Looks at `target` from `distance` along yaw and pitch, and places the camera (near and far fitted to
    // what is visible) by running a frame tick.
    void look(std::array<double, 3> target, double distance, double yaw, double pitch) {
        const CameraState state{target[0], target[1], target[2], distance, yaw, pitch};
        ASSERT_EQ(kv_renderer_set_camera_state(&renderer, &state), 0);
        kv_renderer_render(&renderer);
    }

    // The pixel whose centre lies nearest to the projection of p.
    std::array<uint32_t, 2> pixelOf(std::array<double, 3> p) {
        const float xyz[3] = {float(p[0]), float(p[1]), float(p[2])};
        float pixel[2];
        uint8_t ok = 0;
        EXPECT_EQ(kv_renderer_project(&renderer, xyz, 1, pixel, &ok), 0);
        EXPECT_EQ(ok, 1);
        return {uint32_t(std::floor(pixel[0])), uint32_t(std::floor(pixel[1]))};
    }

    uint32_t pick(uint32_t x, uint32_t y) {
        uint32_t answer = 0xFFFFFFFFu;
        EXPECT_EQ(kv_renderer_pick(&renderer, x, y, &storeId, &answer), 0);
        kv_renderer_render(&renderer);
        return answer;
    }
    uint32_t pick(std::array<uint32_t, 2> pixel) { return pick(pixel[0], pixel[1]); }

    SnapResult snap(uint32_t x, uint32_t y, float radius) {
        SnapResult answer;
        std::fill_n(reinterpret_cast<unsigned char*>(&answer), sizeof answer, 0xAB);
        EXPECT_EQ(kv_renderer_snap(&renderer, x, y, radius, &storeSnap, &answer), 0);
        kv_renderer_render(&renderer);
        return answer;
    }
    SnapResult snap(std::array<uint32_t, 2> pixel, float radius) { return snap(pixel[0], pixel[1], radius); }

    Outline outline(uint32_t x, uint32_t y) {
        Outline answer;
        answer.id = 0xFFFFFFFFu;
        EXPECT_EQ(kv_renderer_face_outline(&renderer, x, y, &storeOutline, &answer), 0);
        kv_renderer_render(&renderer);
        return answer;
    }
    Outline outline(std::array<uint32_t, 2> pixel) { return outline(pixel[0], pixel[1]); }

    void setPlanes(std::vector<float> abcd) {
        ASSERT_EQ(kv_renderer_set_section_planes(&renderer, abcd.data(), abcd.size() / 4), 0);
    }

    KvRenderer renderer;

private:
    static void storeId(uint32_t id, void* user) { *static_cast<uint32_t*>(user) = id; }
    static void storeSnap(const SnapResult* result, void* user) { *static_cast<SnapResult*>(user) = *result; }
    static void storeOutline(uint32_t id, bool planar, const float* points, const uint32_t* loopSizes,
                             size_t loopCount, void* user) {
        Outline& out = *static_cast<Outline*>(user);
        out.id = id;
        out.planar = planar;
        out.loopSizes.assign(loopSizes, loopSizes + loopCount);
        size_t total = 0;
        for (size_t i = 0; i < loopCount; ++i) total += loopSizes[i];
        out.points.assign(points, points + 3 * total);
    }
};

}  // namespace kvr::test
