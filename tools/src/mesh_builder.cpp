/*
 * Builds closed triangle meshes by appending vertices and index triples to two flat arrays. loft
 * joins rings of points into a solid, and box, cylinder_x and prism_x only build the rings they
 * pass to it.
 */
#include "mesh_builder.h"

#include <cmath>
#include <numbers>

namespace kv::shipgen::detail {

// Appends three coordinates and returns the new vertex's index. Example: the fourth vertex makes
// positions 12 long and gets index 3.
std::uint32_t MeshBuilder::vertex(const Vec3& p) {
    positions.insert(positions.end(), p.begin(), p.end());
    return static_cast<std::uint32_t>(positions.size() / 3 - 1);
}

void MeshBuilder::triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    indices.insert(indices.end(), {a, b, c});
}

// Every ring needs as many points as the first, because n is read from the first ring and indices
// wrap modulo n.
void MeshBuilder::loft(const std::vector<std::vector<Vec3>>& rings, std::size_t fan_from) {
    const std::size_t n = rings.front().size();
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> previous;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        std::vector<std::uint32_t> current;
        current.reserve(n);
        for (const Vec3& p : rings[r]) current.push_back(vertex(p));
        if (r == 0) {
            first = current;
        } else {
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t k1 = (k + 1) % n;
                // Each quad between ring edges k and k+1 is split into two triangles.
                triangle(previous[k], previous[k1], current[k1]);
                triangle(previous[k], current[k1], current[k]);
            }
        }
        previous = std::move(current);
    }
    // After the loop, previous holds the last ring. Each end cap is a fan of n - 2 triangles,
    // wound in opposite orders so the caps face opposite ways; a box (n = 4) gets 8 side and 4 cap
    // triangles.
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const std::size_t a = (fan_from + k) % n;
        const std::size_t b = (fan_from + k + 1) % n;
        triangle(first[fan_from], first[b], first[a]);
        triangle(previous[fan_from], previous[a], previous[b]);
    }
}

void MeshBuilder::box(const Vec3& lo, const Vec3& hi) {
    loft({{{lo[0], lo[1], lo[2]}, {lo[0], hi[1], lo[2]}, {lo[0], hi[1], hi[2]}, {lo[0], lo[1], hi[2]}},
          {{hi[0], lo[1], lo[2]}, {hi[0], hi[1], lo[2]}, {hi[0], hi[1], hi[2]}, {hi[0], lo[1], hi[2]}}});
}

void MeshBuilder::cylinder_x(double x0, double x1, double y, double z, double radius, int segments) {
    std::vector<Vec3> a;
    std::vector<Vec3> b;
    for (int k = 0; k < segments; ++k) {
        // Angle 0 gives +y. With 12 segments, vertex 3 falls at 90 degrees, the top of the circle.
        const double t = 2.0 * std::numbers::pi * k / segments;
        const double dy = radius * std::cos(t);
        const double dz = radius * std::sin(t);
        a.push_back({x0, y + dy, z + dz});
        b.push_back({x1, y + dy, z + dz});
    }
    loft({a, b});
}

void MeshBuilder::prism_x(double x0, double x1, const std::array<std::array<double, 2>, 3>& yz) {
    std::vector<Vec3> a;
    std::vector<Vec3> b;
    for (const auto& p : yz) {
        a.push_back({x0, p[0], p[1]});
        b.push_back({x1, p[0], p[1]});
    }
    loft({a, b});
}

}  // namespace kv::shipgen::detail
