// Section plane validation and normalisation: accepted rows are stored normalised, refused rows leave
// the previous planes in force.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "section_planes.h"

namespace kvr::detail {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct AcceptedRow {
    const char* name;
    std::vector<float> planes;           // four floats per plane
    std::vector<double> expectedPlanes;  // normalised a, b, c, d per active plane
};

TEST(SectionPlanes, AcceptedRowsAreNormalised) {
    const AcceptedRow rows[] = {
        {"scaled normal", {0, 0, 2, -4}, {0, 0, 1, -2}},
        {"unit normal kept", {1, 0, 0, 0.5f}, {1, 0, 0, 0.5}},
        {"diagonal", {3, 4, 0, 10}, {0.6, 0.8, 0, 2}},
        {"count zero removes every cut", {}, {}},
        {"six planes",
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0}},
        {"tiny but valid normal", {2e-12f, 0, 0, 0}, {1, 0, 0, 0}},
    };
    for (const AcceptedRow& row : rows) {
        SCOPED_TRACE(row.name);
        SectionPlanes planes;
        // Each plane takes four floats, so the six-plane row's 24 floats give a count of 6 and an
        // empty row gives 0.
        const size_t count = row.planes.size() / 4;
        // An empty row passes nullptr with a count of zero, which must be accepted, while a null
        // pointer with a count of one is refused below.
        ASSERT_TRUE(acceptSectionPlanes(row.planes.empty() ? nullptr : row.planes.data(), count, planes));
        ASSERT_EQ(planes.count, count);
        for (size_t i = 0; i < count; ++i) {
            EXPECT_DOUBLE_EQ(planes.planes[i].normal.x, row.expectedPlanes[4 * i + 0]);
            EXPECT_DOUBLE_EQ(planes.planes[i].normal.y, row.expectedPlanes[4 * i + 1]);
            EXPECT_DOUBLE_EQ(planes.planes[i].normal.z, row.expectedPlanes[4 * i + 2]);
            EXPECT_DOUBLE_EQ(planes.planes[i].offset, row.expectedPlanes[4 * i + 3]);
        }
        // Slots past the active count must hold a zero normal and an offset of -1, the same
        // inactive defaults that the uniform test expects.
        for (size_t i = count; i < kMaxSectionPlanes; ++i) {
            EXPECT_EQ(planes.planes[i].normal, (Vec3{0, 0, 0}));
            EXPECT_EQ(planes.planes[i].offset, -1.0);
        }
    }
}

// The nullPointer field separates passing nullptr from passing an empty vector's data, so a
// non-zero count can be paired with a real null pointer.
struct RefusedRow {
    const char* name;
    std::vector<float> planes;
    size_t count;
    bool nullPointer;
};

TEST(SectionPlanes, RefusedRowsKeepThePreviousPlanes) {
    const RefusedRow rows[] = {
        {"seven planes", std::vector<float>(28, 1.0f), 7, false},
        {"null pointer with a count", {}, 1, true},
        {"normal shorter than 1e-12", {1e-13f, 0, 0, 0}, 1, false},
        {"zero normal", {0, 0, 0, 1}, 1, false},
        {"infinite offset", {0, 0, 1, kInf}, 1, false},
        {"NaN offset", {0, 0, 1, kNaN}, 1, false},
        {"infinite normal", {kInf, 0, 0, 0}, 1, false},
        {"NaN normal", {0, kNaN, 1, 0}, 1, false},
        {"second plane bad", {0, 0, 1, 0, 0, 0, 0, 0}, 2, false},
    };
    // These valid planes are accepted first, so each refusal can be checked against a known state
    // that must survive it.
    const float previous[] = {0, 0, 2, -4};
    for (const RefusedRow& row : rows) {
        SCOPED_TRACE(row.name);
        SectionPlanes planes;
        ASSERT_TRUE(acceptSectionPlanes(previous, 1, planes));
        const SectionPlanes before = planes;
        EXPECT_FALSE(acceptSectionPlanes(row.nullPointer ? nullptr : row.planes.data(), row.count, planes));
        EXPECT_EQ(planes.count, before.count);
        EXPECT_EQ(planes.planes[0].normal, before.planes[0].normal);
        EXPECT_EQ(planes.planes[0].offset, before.planes[0].offset);
    }
}

TEST(SectionPlanes, CutsAwayOnlyBeyondThePlane) {
    SectionPlanes planes;
    const float plane[] = {0, 0, 2, -4};  // z > 2 is cut away
    ASSERT_TRUE(acceptSectionPlanes(plane, 1, planes));
    EXPECT_FALSE(planes.cutsAway({0, 0, 2}, 0.0));  // exactly on the plane stays
    // The normalised plane is z - 2, so this point's signed distance is 0.001, which is above zero
    // and is cut.
    EXPECT_TRUE(planes.cutsAway({0, 0, 2.001}, 0.0));
    // The distance here is 0.00005, which is within the 1e-4 tolerance, so the point is kept.
    EXPECT_FALSE(planes.cutsAway({0, 0, 2.00005}, 1e-4));  // within the query tolerance
    EXPECT_FALSE(planes.cutsAway({0, 0, -100}, 0.0));
    EXPECT_FALSE(SectionPlanes{}.cutsAway({1e9, 1e9, 1e9}, 0.0));  // inactive planes never cut
}

TEST(SectionPlanes, UniformHoldsActivePlanesAndInactiveDefaults) {
    SectionPlanes planes;
    const float given[] = {0, 0, 2, -4, 3, 4, 0, 10};
    ASSERT_TRUE(acceptSectionPlanes(given, 2, planes));
    const auto uniform = sectionPlaneUniform(planes);
    // The uniform holds six slots of four floats each, and every inactive slot reads 0, 0, 0, -1.
    const float expected[24] = {0, 0, 1, -2, 0.6f, 0.8f, 0, 2,  0, 0, 0, -1,
                                0, 0, 0, -1, 0,    0,    0, -1, 0, 0, 0, -1};
    // The streamed index names which of the 24 floats differs.
    for (size_t i = 0; i < 24; ++i) EXPECT_EQ(uniform[i], expected[i]) << i;
}

}  // namespace
}  // namespace kvr::detail
