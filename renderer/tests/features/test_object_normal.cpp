#include <gtest/gtest.h>

#include <string>

#include "features/features.h"
#include "mesh_fixtures.h"

namespace kvr::test {
namespace {

using detail::objectNormal;

struct Row {
    const char* name;
    Mesh mesh;
    float normal[3];
    float fraction;
};

TEST(ObjectNormal, DominantDirectionAndShare) {
    Mesh sheetDown;  // one triangle facing -z: turned to the non-negative side
    sheetDown.triangle(sheetDown.vertex(0, 0, 0), sheetDown.vertex(0, 1, 0), sheetDown.vertex(1, 0, 0));
    Mesh sheetTilted;  // normal (-1, 0, 1)/sqrt 2: the first significant component is made positive
    sheetTilted.triangle(sheetTilted.vertex(0, 0, 0), sheetTilted.vertex(1, 0, 1),
                         sheetTilted.vertex(0, 1, 0));
    Mesh sideOnly;  // normal (0, -1, 0): x is below 1e-6, so y decides
    sideOnly.triangle(sideOnly.vertex(0, 0, 0), sideOnly.vertex(1, 0, 0), sideOnly.vertex(0, 0, 1));
    const Row rows[] = {
        // Opposite faces share a bucket: the two 2 x 3 faces (x normal) win 12 of 22.
        {"box 1x2x3", box(1, 2, 3), {1, 0, 0}, 12.0f / 22.0f},
        {"box 3x1x2", box(3, 1, 2), {0, 1, 0}, 12.0f / 22.0f},
        {"box far away", box(1, 2, 3, 5000, -300, 20), {1, 0, 0}, 12.0f / 22.0f},
        {"flat sheet", plate(4, 3, 4, 3), {0, 0, 1}, 1.0f},
        {"sheet facing down", sheetDown, {0, 0, 1}, 1.0f},
        {"tilted sheet", sheetTilted, {0.70710678f, 0, -0.70710678f}, 1.0f},
        {"side sheet", sideOnly, {0, 1, 0}, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        float n[3] = {9, 9, 9}, fraction = 9;
        ASSERT_TRUE(objectNormal(row.mesh.view(), n, &fraction));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], row.normal[i], 1e-6f);
        EXPECT_NEAR(fraction, row.fraction, 1e-6f);
    }
}

TEST(ObjectNormal, NoUsableTriangleLeavesOutputsUntouched) {
    Mesh degenerate;
    const auto a = degenerate.vertex(0, 0, 0), b = degenerate.vertex(1, 1, 1);
    degenerate.triangle(a, b, a);
    Mesh noTriangles;
    noTriangles.vertex(0, 0, 0);
    for (const Mesh* m : {&degenerate, &noTriangles}) {
        float n[3] = {7, 7, 7}, fraction = 7;
        EXPECT_FALSE(objectNormal(m->view(), n, &fraction));
        EXPECT_EQ(n[0], 7);
        EXPECT_EQ(fraction, 7);
    }
}

TEST(ObjectNormal, EqualAreasKeepTheFirstBucket) {
    // Two unit squares, first facing z then facing y: equal area, the first met wins.
    Mesh m;
    m.quad(m.vertex(0, 0, 0), m.vertex(1, 0, 0), m.vertex(1, 1, 0), m.vertex(0, 1, 0));
    m.quad(m.vertex(0, 5, 0), m.vertex(0, 5, 1), m.vertex(1, 5, 1), m.vertex(1, 5, 0));
    float n[3], fraction;
    ASSERT_TRUE(objectNormal(m.view(), n, &fraction));
    EXPECT_EQ(n[2], 1.0f);
    EXPECT_EQ(fraction, 0.5f);
}

}  // namespace
}  // namespace kvr::test
