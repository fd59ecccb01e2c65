#pragma once
// Small closed triangle meshes for the ship generator, in model millimetres.

#include <array>
#include <cstdint>
#include <vector>

namespace kv::shipgen::detail {

using Vec3 = std::array<double, 3>;

struct MeshBuilder {
    std::vector<double> positions;
    std::vector<std::uint32_t> indices;

    std::uint32_t vertex(const Vec3& p);
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);

    // A closed solid through a sequence of rings with the same number of points: side quads between
    // consecutive rings and a fan over each end ring, fanned from ring point `fan_from` (a point that
    // sees the whole ring outline, e.g. the inner corner of an L).
    void loft(const std::vector<std::vector<Vec3>>& rings, std::size_t fan_from = 0);
    void box(const Vec3& lo, const Vec3& hi);
    // Cylinder along x from x0 to x1 around (y, z); segment 0 points to +y.
    void cylinder_x(double x0, double x1, double y, double z, double radius, int segments);
    // Prism along x from x0 to x1 over a triangle in the y-z plane.
    void prism_x(double x0, double x1, const std::array<std::array<double, 2>, 3>& yz);
};

}  // namespace kv::shipgen::detail
