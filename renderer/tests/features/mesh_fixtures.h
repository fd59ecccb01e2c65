// Small meshes built in code for the feature analysis tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "features/features.h"

namespace kvr::test {

struct Mesh {
    std::vector<float> xyz;
    std::vector<std::uint32_t> indices;

    std::uint32_t vertex(double x, double y, double z) {
        xyz.push_back(static_cast<float>(x));
        xyz.push_back(static_cast<float>(y));
        xyz.push_back(static_cast<float>(z));
        return static_cast<std::uint32_t>(xyz.size() / 3 - 1);
    }
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        indices.insert(indices.end(), {a, b, c});
    }
    void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }
    detail::MeshView view() const { return {xyz.data(), xyz.size() / 3, indices.data(), indices.size(), 0}; }
    Mesh translated(double dx, double dy, double dz) const {
        Mesh m = *this;
        for (std::size_t i = 0; i < m.xyz.size(); i += 3) {
            m.xyz[i] = static_cast<float>(m.xyz[i] + dx);
            m.xyz[i + 1] = static_cast<float>(m.xyz[i + 1] + dy);
            m.xyz[i + 2] = static_cast<float>(m.xyz[i + 2] + dz);
        }
        return m;
    }
};

// Closed box [x0, x0 + sx] x [y0, y0 + sy] x [z0, z0 + sz], 8 vertices, 12 outward triangles.
inline Mesh box(double sx, double sy, double sz, double x0 = 0, double y0 = 0, double z0 = 0) {
    Mesh m;
    std::uint32_t v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = m.vertex(x0 + (i & 1) * sx, y0 + ((i >> 1) & 1) * sy, z0 + ((i >> 2) & 1) * sz);
    m.quad(v[0], v[2], v[3], v[1]);  // bottom, -z
    m.quad(v[4], v[5], v[7], v[6]);  // top, +z
    m.quad(v[0], v[1], v[5], v[4]);  // -y
    m.quad(v[2], v[6], v[7], v[3]);  // +y
    m.quad(v[0], v[4], v[6], v[2]);  // -x
    m.quad(v[1], v[3], v[7], v[5]);  // +x
    return m;
}

// Flat plate in z = z0 over [0, sx] x [0, sy], a grid of nx by ny quads.
inline Mesh plate(double sx, double sy, int nx, int ny, double z0 = 0) {
    Mesh m;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) m.vertex(sx * i / nx, sy * j / ny, z0);
    const auto at = [nx](int i, int j) { return static_cast<std::uint32_t>(j * (nx + 1) + i); };
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) m.quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    return m;
}

// Closed cylinder around the z axis through (cx, cy): `sides` side facets between z = 0 and z =
// height, each cap a fan around its centre vertex.
inline Mesh cylinder(double radius, double height, int sides, double cx = 0, double cy = 0) {
    Mesh m;
    std::vector<std::uint32_t> bottom, top;
    for (int i = 0; i < sides; ++i) {
        const double a = 2 * std::numbers::pi * i / sides;
        bottom.push_back(m.vertex(cx + radius * std::cos(a), cy + radius * std::sin(a), 0));
    }
    for (int i = 0; i < sides; ++i) {
        const double a = 2 * std::numbers::pi * i / sides;
        top.push_back(m.vertex(cx + radius * std::cos(a), cy + radius * std::sin(a), height));
    }
    const std::uint32_t cb = m.vertex(cx, cy, 0), ct = m.vertex(cx, cy, height);
    for (int i = 0; i < sides; ++i) {
        const int j = (i + 1) % sides;
        m.quad(bottom[i], bottom[j], top[j], top[i]);
        m.triangle(cb, bottom[j], bottom[i]);
        m.triangle(ct, top[i], top[j]);
    }
    return m;
}

// Flat fan over a closed outline (x, y pairs, counter-clockwise) around the point (fx, fy).
inline Mesh fan(const std::vector<double>& outline, double fx, double fy) {
    Mesh m;
    const std::uint32_t centre = m.vertex(fx, fy, 0);
    const std::size_t n = outline.size() / 2;
    std::vector<std::uint32_t> rim;
    for (std::size_t i = 0; i < n; ++i) rim.push_back(m.vertex(outline[2 * i], outline[2 * i + 1], 0));
    for (std::size_t i = 0; i < n; ++i) m.triangle(centre, rim[i], rim[(i + 1) % n]);
    return m;
}

// Flat regular polygon of `sides` sides and circumradius `radius` around the origin.
inline Mesh polygon(int sides, double radius = 1) {
    std::vector<double> outline;
    for (int i = 0; i < sides; ++i) {
        const double a = 2 * std::numbers::pi * i / sides;
        outline.push_back(radius * std::cos(a));
        outline.push_back(radius * std::sin(a));
    }
    return fan(outline, 0, 0);
}

// Regular octagon of circumradius 1 around the origin.
inline Mesh octagon() {
    return polygon(8);
}

// 10 x 10 plate whose corner at (10, 10) is rounded by a fillet of radius 2 around (8, 8), made of
// `facets` short facets from the tangent point (10, 8) to the tangent point (8, 10).
inline Mesh filletedPlate(int facets = 8) {
    std::vector<double> outline = {0, 0, 10, 0};
    for (int i = 0; i <= facets; ++i) {
        const double a = std::numbers::pi / 2 * i / facets;
        outline.push_back(8 + 2 * std::cos(a));
        outline.push_back(8 + 2 * std::sin(a));
    }
    outline.insert(outline.end(), {0, 10});
    return fan(outline, 5, 5);
}

// A flat 10 x 10 plate in z = 0 whose edge y = 10 runs into a strip of `facets` narrow facets
// (width 0.1 each) that bend upwards by `stepDegrees` each: a knuckle, gradual enough to be smooth.
inline Mesh plateWithKnuckle(int facets = 6, double stepDegrees = 3) {
    Mesh m;
    const std::uint32_t a = m.vertex(0, 0, 0), b = m.vertex(10, 0, 0);
    std::uint32_t left = m.vertex(0, 10, 0), right = m.vertex(10, 10, 0);
    m.quad(a, b, right, left);
    double y = 10, z = 0;
    for (int i = 1; i <= facets; ++i) {
        const double angle = stepDegrees * i * std::numbers::pi / 180;
        y += 0.1 * std::cos(angle);
        z += 0.1 * std::sin(angle);
        const std::uint32_t nl = m.vertex(0, y, z), nr = m.vertex(10, y, z);
        m.quad(left, right, nr, nl);
        left = nl;
        right = nr;
    }
    return m;
}

}  // namespace kvr::test
