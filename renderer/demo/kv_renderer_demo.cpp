// Draws one frame off screen and writes it as a PNG: a floor with per-vertex colours (the helper mesh),
// a few coloured boxes, and a section plane that cuts the tallest box open.
//
// Usage: kv_renderer_demo <out.png> [width height]
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kv_renderer.h"

namespace {

struct Box {
    uint32_t id;
    float min[3];
    float max[3];
    float rgba[4];
};

// Eight corners and twelve triangles of an axis-aligned box.
void boxMesh(const Box& box, std::vector<float>& xyz, std::vector<uint32_t>& indices) {
    xyz.clear();
    for (int corner = 0; corner < 8; ++corner) {
        xyz.push_back((corner & 1) ? box.max[0] : box.min[0]);
        xyz.push_back((corner & 2) ? box.max[1] : box.min[1]);
        xyz.push_back((corner & 4) ? box.max[2] : box.min[2]);
    }
    indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
               2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <out.png> [width height]\n", argv[0]);
        return 2;
    }
    const uint32_t width = argc >= 4 ? uint32_t(std::atoi(argv[2])) : 960;
    const uint32_t height = argc >= 4 ? uint32_t(std::atoi(argv[3])) : 600;

    const RendererConfig config{0, width, height, 0};
    KvRenderer* renderer = kv_renderer_create(&config);
    if (renderer == nullptr) {
        std::fprintf(stderr, "kv_renderer_demo: no renderer (an X display is needed)\n");
        return 1;
    }

    // Floor: a square with a colour per corner.
    const float floorXyz[] = {-4, -4, 0, 4, -4, 0, 4, 4, 0, -4, 4, 0};
    const uint32_t floorRgba[] = {0xff404040u, 0xff705030u, 0xff307050u, 0xff503070u};  // bytes R, G, B, A
    const uint32_t floorIndices[] = {0, 1, 2, 0, 2, 3};
    kv_renderer_set_helper_mesh(renderer, floorXyz, floorRgba, 4, floorIndices, 6);

    const Box boxes[] = {
        {1, {-2.5f, -1.0f, 0.0f}, {-1.0f, 0.5f, 1.5f}, {0.85f, 0.25f, 0.2f, 1.0f}},
        {2, {-0.5f, -0.5f, 0.0f}, {0.7f, 0.7f, 3.0f}, {0.2f, 0.6f, 0.9f, 1.0f}},
        {3, {1.2f, -1.5f, 0.0f}, {2.8f, 0.0f, 0.8f}, {0.3f, 0.8f, 0.35f, 1.0f}},
        {4, {0.8f, 1.0f, 0.0f}, {2.0f, 2.2f, 2.0f}, {0.95f, 0.8f, 0.2f, 1.0f}},
    };
    std::vector<float> xyz;
    std::vector<uint32_t> indices;
    for (const Box& box : boxes) {
        boxMesh(box, xyz, indices);
        kv_renderer_add_mesh(renderer, box.id, xyz.data(), 8, indices.data(), indices.size(), box.rgba);
    }
    kv_renderer_set_highlighted(renderer, 4, 1);
    kv_renderer_frame_all(renderer);

    // Everything above z = 2.2 is cut away.
    const float plane[] = {0.0f, 0.0f, 1.0f, -2.2f};
    kv_renderer_set_section_planes(renderer, plane, 1);

    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    const int result = kv_renderer_render_and_read(renderer, pixels.data(), pixels.size());
    kv_renderer_destroy(renderer);
    if (result != 0) {
        std::fprintf(stderr, "kv_renderer_demo: read-back failed (%d)\n", result);
        return 1;
    }
    if (stbi_write_png(argv[1], int(width), int(height), 4, pixels.data(), int(width) * 4) == 0) {
        std::fprintf(stderr, "kv_renderer_demo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
