/*
 * Checks the label texts ShipReference produces. It covers frame labels with their plus and minus
 * forms, and rounding and non-finite input for side and height labels. It also checks side words
 * in English and Turkish, and planeLabel for every axis and bow. Expected side words are Turkish;
 * the English test switches back to Turkish when done.
 */
#include <gtest/gtest.h>
#include <l10n/app_locale.h>
#include <ship_reference/ship_reference.h>

#include <cmath>
#include <limits>

namespace {

using qv::BowAxis;
using qv::ShipReference;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Compares as std::string so that a failed expectation prints the label as text.
std::string text(const QString& value) {
    return value.toStdString();
}

TEST(Labels, FrameLabels) {
    ShipReference plain;
    ShipReference towardStern;
    // With frame0Mm 10000 toward the stern, along 9000 is 1000 mm in the frame-number direction,
    // so it gets the same label as 1000 in plain.
    towardStern.frame0Mm = 10000.0;
    towardStern.towardStern = true;
    ShipReference spacing6125;
    spacing6125.zones = {{0, 612.5}};
    ShipReference zones;
    zones.zones = {{0, 600.0}, {25, 700.0}};

    // Traces: -100 is frame -1 with a 500 mm remainder, past half, so "FR 0-100". 16800 is frame
    // 27 with 400 mm of a 700 mm spacing, so "FR 28-300".
    struct Row {
        const char* name;
        ShipReference reference;
        double along;
        const char* expected;
    } rows[] = {
        {"past half: next frame minus", plain, 1000.0, "FR 2-200"},
        {"exactly half stays on the lower frame", plain, 900.0, "FR 1+300"},
        {"0.4 mm short rounds onto the frame", plain, 1199.6, "FR 2"},
        {"0.4 mm past rounds onto the frame", plain, 600.4, "FR 1"},
        {"frame 0", plain, 0.0, "FR 0"},
        {"before frame 0", plain, -100.0, "FR 0-100"},
        {"negative frame", plain, -1000.0, "FR -2+200"},
        {"toward the stern counts away from the bow", towardStern, 9000.0, "FR 2-200"},
        {"612.4 past a 612.5 frame", spacing6125, 3 * 612.5 + 612.4, "FR 4-0"},
        {"second zone plus", zones, 16400.0 + 175.0, "FR 27+175"},
        {"second zone minus", zones, 16400.0 + 400.0, "FR 28-300"},
        {"no frame there", plain, 1e12, ""},
        {"not a number", plain, kNaN, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text(row.reference.frameLabel(row.along)), row.expected);
    }
}

TEST(Labels, SideAndHeightLabels) {
    ShipReference reference;
    // Side rows are offsets from 100: 1300 is 1200 to starboard and -2900 is 3000 to port.
    reference.centreMm = 100.0;
    struct Row {
        const char* name;
        double side;
        const char* expected;
    } rows[] = {
        {"on the line", 100.0, "CL"},
        {"0.4 mm toward starboard", 100.4, "CL"},
        {"0.4 mm toward port", 99.6, "CL"},
        {"starboard", 1300.0, "CL + 1200 SANCAK"},
        {"port: the sign stays plus, the word turns", -2900.0, "CL + 3000 İSKELE"},
        {"half rounds away from zero", 100.5, "CL + 1 SANCAK"},
        {"not a number", kNaN, ""},
        {"infinite", std::numeric_limits<double>::infinity(), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text(reference.sideLabel(row.side)), row.expected);
    }
    ShipReference heights;
    // With base 500, z 100.5 is 399.5 below, and std::round takes it away from zero to 400.
    heights.baseMm = 500.0;
    const struct {
        double z;
        const char* expected;
    } heightRows[] = {
        {500.0, "BL"},
        {500.3, "BL"},
        {150.0, "BL \u2212 350"},
        {1700.0, "BL + 1200"},
        {100.5, "BL \u2212 400"},
        {kNaN, ""},
        {-std::numeric_limits<double>::infinity(), ""},
    };
    for (const auto& row : heightRows) {
        SCOPED_TRACE(row.z);
        EXPECT_EQ(text(heights.heightLabel(row.z)), row.expected);
    }
    // Huge values still format as digits (no conversion to an integer type on the way).
    EXPECT_EQ(text(heights.heightLabel(1e20 + 500.0)), "BL + 100000000000000000000");
}

TEST(Labels, SideTemplatesAreTranslated) {
    ShipReference reference;
    // The English labels are taken first, then Turkish is set again before any check, so the
    // shared AppLocale is Turkish for later tests even when an expectation fails.
    qv::AppLocale::instance().setLanguage(qv::AppLanguage::en);
    const std::string starboard = text(reference.sideLabel(1200.0));
    const std::string port = text(reference.sideLabel(-1200.0));
    qv::AppLocale::instance().setLanguage(qv::AppLanguage::tr);
    EXPECT_EQ(starboard, "CL + 1200 STBD");
    EXPECT_EQ(port, "CL + 1200 PORT");
    // Confirms the side word follows the language set at the time of the call.
    EXPECT_EQ(text(reference.sideLabel(1200.0)), "CL + 1200 SANCAK");
}

// With bow +X, +Y points to port, so axis 1 at 3000 reads İSKELE. With bow -X, -1000 on X is 1000
// toward the bow.
TEST(Labels, PlaneLabelsOnEveryAxisAndBow) {
    ShipReference reference;  // 600 mm frames from 0, centre and base at 0
    struct Row {
        BowAxis bow;
        int axis;
        double position;
        const char* expected;
    } rows[] = {
        {BowAxis::plusX, 0, 1000.0, "FR 2-200"},
        {BowAxis::plusX, 1, 3000.0, "CL + 3000 İSKELE"},
        {BowAxis::plusY, 0, 3000.0, "CL + 3000 SANCAK"},
        {BowAxis::plusY, 1, 1000.0, "FR 2-200"},
        {BowAxis::minusX, 0, -1000.0, "FR 2-200"},
        {BowAxis::minusX, 1, 3000.0, "CL + 3000 SANCAK"},
        {BowAxis::minusY, 0, 3000.0, "CL + 3000 İSKELE"},
        {BowAxis::minusY, 1, -1000.0, "FR 2-200"},
        {BowAxis::plusX, 2, 1200.0, "BL + 1200"},
        {BowAxis::plusY, 2, -350.0, "BL \u2212 350"},
        {BowAxis::minusX, 2, 0.2, "BL"},
        {BowAxis::minusY, 2, 1200.0, "BL + 1200"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(qv::label(row.bow)) + " axis " + std::to_string(row.axis));
        const std::optional<QString> label = reference.planeLabel(row.axis, row.bow, row.position);
        ASSERT_TRUE(label.has_value());
        EXPECT_EQ(text(*label), row.expected);
    }
    // 1e12 mm lies past every frame, NaN has no side or height, and axis 3 is no model axis, so
    // each gives nullopt.
    EXPECT_FALSE(reference.planeLabel(0, BowAxis::plusX, 1e12).has_value()) << "no frame there";
    EXPECT_FALSE(reference.planeLabel(1, BowAxis::plusY, kNaN).has_value());
    EXPECT_FALSE(reference.planeLabel(2, BowAxis::plusX, kNaN).has_value());
    EXPECT_FALSE(reference.planeLabel(3, BowAxis::plusX, 0.0).has_value());
}

}  // namespace
