// The object distance entry: result codes for unusable input, and distances of cube pairs re-run
// under several translations.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "object_distance.h"

namespace quorvanel {
namespace {

using kv::clash::NarrowKind;
using kv::clash::NarrowResult;

// Flat x, y, z triples and triangle indices, the layout mesh_pair_distance takes.
struct Mesh {
    std::vector<float> xyz;
    std::vector<uint32_t> indices;
};

// An axis-aligned cube of edge `size` with its minimum corner at (x, y, z).
Mesh Cube(float x, float y, float z, float size) {
    Mesh mesh;
    // Bit 0 of k picks x, bit 1 picks y and bit 2 picks z, so corner 0 is the minimum corner and
    // corner 7 the maximum.
    for (int k = 0; k < 8; ++k) {
        mesh.xyz.push_back(x + (k & 1 ? size : 0));
        mesh.xyz.push_back(y + (k & 2 ? size : 0));
        mesh.xyz.push_back(z + (k & 4 ? size : 0));
    }
    // Twelve triangles, two for each face of the cube.
    mesh.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                    2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return mesh;
}

int Distance(const Mesh& a, const Mesh& b, double tolerance, NarrowResult* out) {
    // The counts passed are vertices (floats divided by 3) and indices, not triangles.
    return mesh_pair_distance(a.xyz.data(), a.xyz.size() / 3, a.indices.data(), a.indices.size(),
                              b.xyz.data(), b.xyz.size() / 3, b.indices.data(), b.indices.size(), tolerance,
                              out);
}

TEST(ObjectDistance, NullPointersLeaveTheRecordUntouched) {
    const Mesh cube = Cube(0, 0, 0, 1);
    NarrowResult out;
    out.distance = 42;
    const float* v = cube.xyz.data();
    const uint32_t* i = cube.indices.data();
    // One pointer is null in each call. Every call must return 1 and leave out unwritten, so the
    // 42 set above survives all five.
    EXPECT_EQ(mesh_pair_distance(nullptr, 8, i, 36, v, 8, i, 36, 0.001, &out), 1);
    EXPECT_EQ(mesh_pair_distance(v, 8, nullptr, 36, v, 8, i, 36, 0.001, &out), 1);
    // A null pointer is refused even when its count is 0.
    EXPECT_EQ(mesh_pair_distance(v, 8, i, 36, nullptr, 0, i, 36, 0.001, &out), 1);
    EXPECT_EQ(mesh_pair_distance(v, 8, i, 36, v, 8, nullptr, 0, 0.001, &out), 1);
    EXPECT_EQ(mesh_pair_distance(v, 8, i, 36, v, 8, i, 36, 0.001, nullptr), 1);
    EXPECT_EQ(out.distance, 42);
}

TEST(ObjectDistance, UnusableInputGivesCodeTwoAndAZeroedRecord) {
    const Mesh cube = Cube(0, 0, 0, 1);
    Mesh index_too_large = cube;
    // Index 8 is one past the last vertex, 7.
    index_too_large.indices[5] = 8;
    Mesh nan_used = cube;
    // xyz[0] is the x of corner 0, which several triangles use.
    nan_used.xyz[0] = NAN;
    struct Row {
        const char* name;
        Mesh a;
        double tolerance;
    };
    const std::vector<Row> rows = {
        {"index equal to the vertex count", index_too_large, 0.001},
        {"NaN in a used vertex", nan_used, 0.001},
        {"NaN tolerance", cube, NAN},
        {"infinite tolerance", cube, INFINITY},
        {"negative tolerance", cube, -0.5},
    };
    {
        SCOPED_TRACE("zero indices");
        const Mesh other = Cube(3, 0, 0, 1);
        NarrowResult out;
        out.distance = 42;
        // Zero indices on either side give code 2 even though vertices are present, and the
        // distance is reset to 0.
        EXPECT_EQ(mesh_pair_distance(cube.xyz.data(), 8, cube.indices.data(), 0, other.xyz.data(), 8,
                                     other.indices.data(), 36, 0.001, &out),
                  2);
        EXPECT_EQ(out.distance, 0);
        EXPECT_EQ(mesh_pair_distance(cube.xyz.data(), 8, cube.indices.data(), 36, other.xyz.data(), 8,
                                     other.indices.data(), 0, 0.001, &out),
                  2);
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        NarrowResult out;
        // out starts with a non-zero distance and Penetrating, so the test can see that code 2
        // writes 0 and Separated.
        out.distance = 42;
        out.kind = NarrowKind::Penetrating;
        EXPECT_EQ(Distance(row.a, Cube(3, 0, 0, 1), row.tolerance, &out), 2);
        EXPECT_EQ(out.distance, 0);
        EXPECT_EQ(out.kind, NarrowKind::Separated);
    }
}

TEST(ObjectDistance, CubePairsUnderTranslations) {
    struct Row {
        const char* name;
        Mesh a, b;
        NarrowKind kind;
        double distance;
    };
    Mesh unused_nan = Cube(3, 0, 0, 1);
    // The appended ninth vertex holds a NaN but no index refers to it, so the pair measures like
    // the plain cubes, 2 apart.
    unused_nan.xyz.insert(unused_nan.xyz.end(), {NAN, 0, 0});
    // A small cube fully inside a larger one is expected as Separated: the inner cube spans 1..2
    // and the outer 0..4, so the nearest faces are 1 apart. Two identical cubes are expected as
    // Separated at distance 0.
    const std::vector<Row> rows = {
        {"gap of 2", Cube(0, 0, 0, 1), Cube(3, 0, 0, 1), NarrowKind::Separated, 2},
        {"overlapping by half", Cube(0, 0, 0, 1), Cube(0.5f, 0.25f, 0.25f, 1), NarrowKind::Penetrating, 0},
        {"small cube inside, surfaces 1 apart", Cube(0, 0, 0, 4), Cube(1, 1, 1, 1), NarrowKind::Separated, 1},
        {"the same mesh twice", Cube(0, 0, 0, 1), Cube(0, 0, 0, 1), NarrowKind::Separated, 0},
        {"NaN in an unused vertex", Cube(0, 0, 0, 1), unused_nan, NarrowKind::Separated, 2},
    };
    // Offsets in metres as a ship model has them: the answer moves with the objects.
    const float offsets[][3] = {{0, 0, 0}, {120, -35, 8}, {-1000, 2000, -5}};
    for (const auto& row : rows) {
        for (const auto& offset : offsets) {
            SCOPED_TRACE(std::string(row.name) + " at x offset " + std::to_string(offset[0]));
            Mesh a = row.a, b = row.b;
            for (Mesh* mesh : {&a, &b})
                for (size_t i = 0; i < mesh->xyz.size(); ++i) mesh->xyz[i] += offset[i % 3];
            // Negative zero is accepted like zero, while the −0.5 in the earlier test is refused.
            for (double tolerance : {0.001, 0.0, -0.0}) {
                NarrowResult out;
                ASSERT_EQ(Distance(a, b, tolerance, &out), 0);
                EXPECT_EQ(out.kind, row.kind);
                // Float vertices far from the origin carry about 1e-4 m of rounding.
                EXPECT_NEAR(out.distance, row.distance, 2e-4);
                if (row.kind == NarrowKind::Penetrating) {
                    // For penetrating pairs the two reported points must coincide.
                    EXPECT_EQ(out.point_a, out.point_b);
                }
                if (row.distance == 2) {
                    // With a gap of 2 the first cube's face is at x = 1 and the second's at x = 3,
                    // both moved by the offset.
                    EXPECT_NEAR(out.point_a[0], 1 + offset[0], 2e-4) << "on the first cube's facing face";
                    EXPECT_NEAR(out.point_b[0], 3 + offset[0], 2e-4);
                }
            }
        }
    }
}

}  // namespace
}  // namespace quorvanel
