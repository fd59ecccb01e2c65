// Axis-aligned boxes as triangle meshes for tests: 8 corners, 12 triangles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvtest {

struct BoxMesh {
    std::vector<float> xyz;         // corner c at x = c & 1 ? max : min, y = c & 2, z = c & 4
    std::vector<uint32_t> indices;  // 36, outward winding

    size_t vertexCount() const { return xyz.size() / 3; }
};

inline BoxMesh boxMesh(std::array<float, 3> min, std::array<float, 3> max) {
    BoxMesh box;
    for (int corner = 0; corner < 8; ++corner) {
        box.xyz.push_back((corner & 1) ? max[0] : min[0]);
        box.xyz.push_back((corner & 2) ? max[1] : min[1]);
        box.xyz.push_back((corner & 4) ? max[2] : min[2]);
    }
    box.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                   2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return box;
}

}  // namespace kvtest
