// The benchmark scene: 50,000 closed cylinders of 100 triangles each (5 million triangles) on a
// 50 x 50 x 20 grid with unit spacing, each 0.6 wide and 0.8 high, one colour.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "kv_renderer.h"

namespace kvbench {

// Counts the grid in cylinderGrid: 50 x 50 per layer times 20 layers gives 50,000 objects; each
// cylinder's 100 triangles make the 5 million total.
inline constexpr uint32_t kObjects = 50000;
inline constexpr uint32_t kTrianglesPerObject = 100;

// Flat x, y, z triplets per vertex, and three indices per triangle into them.
struct Cylinder {
    std::vector<float> xyz;
    std::vector<uint32_t> indices;
};

// 25 segments: 52 vertices, 100 triangles.
inline Cylinder cylinder(float x, float y, float z, float radius, float height) {
    constexpr uint32_t kSegments = 25;
    Cylinder mesh;
    for (uint32_t ring = 0; ring < 2; ++ring) {
        for (uint32_t s = 0; s < kSegments; ++s) {
            const double angle = 2.0 * 3.141592653589793 * s / kSegments;
            mesh.xyz.insert(mesh.xyz.end(), {x + radius * float(std::cos(angle)),
                                             y + radius * float(std::sin(angle)), z + height * float(ring)});
        }
    }
    // Indices 0–24 are the bottom ring and 25–49 the top ring, so the two cap centres are 50 and
    // 51.
    const uint32_t bottom = 2 * kSegments, top = bottom + 1;
    mesh.xyz.insert(mesh.xyz.end(), {x, y, z, x, y, z + height});
    for (uint32_t s = 0; s < kSegments; ++s) {
        const uint32_t n = (s + 1) % kSegments;
        mesh.indices.insert(mesh.indices.end(), {s, n, kSegments + s, n, kSegments + n, kSegments + s});
        // Fan triangles to each cap centre. Bottom and top take s and n in opposite order, so the
        // two caps wind opposite ways.
        mesh.indices.insert(mesh.indices.end(), {bottom, n, s, top, kSegments + s, kSegments + n});
    }
    return mesh;
}

inline const std::vector<Cylinder>& cylinderGrid() {
    // Built once on first call and shared by every benchmark; callers touch it before timing
    // starts.
    static const std::vector<Cylinder> all = [] {
        std::vector<Cylinder> objects;
        objects.reserve(kObjects);
        for (uint32_t i = 0; i < kObjects; ++i) {
            // For i = 2551: x = 1, y = 1, layer z = 1.
            objects.push_back(cylinder(float(i % 50), float((i / 50) % 50), float(i / 2500), 0.3f, 0.8f));
        }
        return objects;
    }();
    return all;
}

// Adds every cylinder with ids 1 .. 50,000.
inline void addCylinderGrid(KvRenderer* renderer) {
    const float rgba[4] = {0.6f, 0.7f, 0.8f, 1.0f};
    uint32_t id = 1;
    for (const Cylinder& object : cylinderGrid()) {
        kv_renderer_add_mesh(renderer, id++, object.xyz.data(), object.xyz.size() / 3, object.indices.data(),
                             object.indices.size(), rgba);
    }
}

}  // namespace kvbench
