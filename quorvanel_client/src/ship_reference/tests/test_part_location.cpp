#include <gtest/gtest.h>
#include <l10n/app_locale.h>
#include <ship_reference/ship_reference.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using qv::BowAxis;
using qv::LocationRow;
using qv::ShipReference;
using Vec = std::array<double, 3>;

const BowAxis kBows[] = {BowAxis::plusX, BowAxis::plusY, BowAxis::minusX, BowAxis::minusY};

// A vector given in ship terms (along toward the bow, side toward starboard, up) in model axes.
Vec toModel(const Vec& ship, BowAxis bow) {
    const double a = ship[0];
    const double s = ship[1];
    switch (bow) {
        case BowAxis::plusX:
            return {a, -s, ship[2]};
        case BowAxis::plusY:
            return {s, a, ship[2]};
        case BowAxis::minusX:
            return {-a, s, ship[2]};
        case BowAxis::minusY:
            return {-s, -a, ship[2]};
    }
    return ship;
}

// A part's model box from two opposite corners given in ship terms.
struct Box {
    Vec min;
    Vec max;
};
Box shipBox(const Vec& cornerA, const Vec& cornerB, BowAxis bow) {
    const Vec a = toModel(cornerA, bow);
    const Vec b = toModel(cornerB, bow);
    Box box;
    for (int i = 0; i < 3; ++i) {
        box.min[i] = std::min(a[i], b[i]);
        box.max[i] = std::max(a[i], b[i]);
    }
    return box;
}

std::vector<std::string> texts(const std::vector<LocationRow>& rows) {
    std::vector<std::string> result;
    for (const LocationRow& row : rows) {
        result.push_back(row.text.toStdString());
    }
    return result;
}

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

TEST(PartLocation, RowsOfBoxes) {
    ShipReference reference;  // 600 mm frames from 0
    reference.baseMm = 100.0;
    ShipReference sternward = reference;
    sternward.frame0Mm = 40000.0;
    sternward.towardStern = true;
    struct Row {
        const char* name;
        ShipReference reference;
        Vec cornerA;  // ship terms
        Vec cornerB;
        std::vector<std::string> expected;
    } rows[] = {
        {"plate across the ship, fore face on frame 31",
         reference,
         {18580, -4000, 100},
         {18600, 4000, 5000},
         {"FR 31", "CL", "BL + 2450"}},
        {"plate across the ship, aft face on frame 31",
         reference,
         {18600, -4000, 100},
         {18620, 4000, 5000},
         {"FR 31", "CL", "BL + 2450"}},
        {"plate 100 mm thick is a frame range",
         reference,
         {18500, -4000, 100},
         {18600, 4000, 5000},
         {"FR 31-100 \u2026 FR 31", "CL", "BL + 2450"}},
        {"thin plate on no frame shows its range",
         reference,
         {18300, -4000, 100},
         {18320, 4000, 5000},
         {"FR 30+300 \u2026 FR 31-280", "CL", "BL + 2450"}},
        {"toward the stern: lower frame number first",
         sternward,
         {40000 - 18600 - 100, -4000, 100},
         {40000 - 18600, 4000, 5000},
         {"FR 31 \u2026 FR 31+100", "CL", "BL + 2450"}},
        {"deck plate named by its rounder face",
         reference,
         {0, -4000, 100 + 7988},
         {3000, 4000, 100 + 8000},
         {"FR 0 \u2026 FR 5", "CL", "BL + 8000"}},
        {"deck face tie keeps the lower face",
         reference,
         {0, -4000, 100 + 7988},
         {3000, 4000, 100 + 7999},
         {"FR 0 \u2026 FR 5", "CL", "BL + 7988"}},
        {"longitudinal plate on starboard: outboard face",
         reference,
         {0, 2988, 100},
         {3000, 3000, 2000},
         {"FR 0 \u2026 FR 5", "CL + 3000 SANCAK", "BL + 950"}},
        {"longitudinal plate on port: outboard face",
         reference,
         {0, -3000, 100},
         {3000, -2988, 2000},
         {"FR 0 \u2026 FR 5", "CL + 3000 İSKELE", "BL + 950"}},
    };
    for (const BowAxis bow : kBows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(qv::label(bow)) + " " + row.name);
            const Box box = shipBox(row.cornerA, row.cornerB, bow);
            const std::vector<LocationRow> rows3 =
                row.reference.describe(box.min, box.max, bow, std::nullopt, 0.0);
            ASSERT_EQ(rows3.size(), 3u);
            EXPECT_EQ(rows3[0].label, QStringLiteral("Posta"));
            EXPECT_EQ(rows3[1].label, QStringLiteral("Merkez hattı"));
            EXPECT_EQ(rows3[2].label, QStringLiteral("Taban"));
            EXPECT_EQ(texts(rows3), row.expected);
        }
    }
}

TEST(PartLocation, FaceChoices) {
    ShipReference reference;
    reference.centreMm = 50.0;
    reference.baseMm = 3.0;
    EXPECT_EQ(reference.frameFace(18598.6, 18700.0), std::optional<double>(18598.6)) << "1.4 mm short";
    EXPECT_EQ(reference.frameFace(18500.0, 18601.5), std::optional<double>(18601.5)) << "1.5 mm past";
    EXPECT_EQ(reference.frameFace(18500.0, 18601.6), std::nullopt);
    EXPECT_EQ(reference.frameFace(1e12, 2e12), std::nullopt) << "no frame there";
    EXPECT_EQ(reference.outboardFace(-100.0, 200.0), -100.0) << "150 from the centre line against 150: a";
    EXPECT_EQ(reference.outboardFace(-99.0, 200.0), 200.0);
    EXPECT_EQ(reference.deckFace(3.0 + 7988.0, 3.0 + 8000.0), 3.0 + 8000.0) << "50 beats 0";
    EXPECT_EQ(reference.deckFace(3.0 + 7975.0, 3.0 + 7990.0), 3.0 + 7975.0) << "25 beats 10";
    EXPECT_EQ(reference.deckFace(3.0 + 7985.0, 3.0 + 7990.0), 3.0 + 7990.0) << "10 beats 5";
    EXPECT_EQ(reference.deckFace(3.0 + 7950.4, 3.0 + 8000.0), 3.0 + 7950.4) << "within 0.5 mm is round";
    EXPECT_EQ(reference.deckFace(3.0 + 7950.6, 3.0 + 7985.0), 3.0 + 7985.0);
}

TEST(PartLocation, NormalNearAnAxisOrTinyRiseKeepsBoxRows) {
    ShipReference reference;
    for (const BowAxis bow : kBows) {
        SCOPED_TRACE(qv::label(bow));
        // A deck plate whose normal is 0.9 degrees off vertical.
        const Box deck = shipBox({0, -2000, 7988}, {3000, 2000, 8000}, bow);
        const Vec nearVertical = toModel({std::sin(radians(0.9)), 0, std::cos(radians(0.9))}, bow);
        EXPECT_FALSE(reference._sloped(deck.min, deck.max, nearVertical, bow, 12.0).has_value());
        EXPECT_EQ(reference.describe(deck.min, deck.max, bow, nearVertical, 12.0),
                  reference._describeBox(deck.min, deck.max, bow));
        // Tilted 3 degrees, but only 15 mm long along the tilt: it rises 0.8 mm across its box.
        const Box small = shipBox({0, 0, 7988}, {15, 0, 8000}, bow);
        const Vec tilted = toModel({std::sin(radians(3)), 0, std::cos(radians(3))}, bow);
        EXPECT_FALSE(reference._sloped(small.min, small.max, tilted, bow, 12.0).has_value());
        // No usable normal at all.
        EXPECT_FALSE(reference._sloped(deck.min, deck.max, {0, 0, 0}, bow, 12.0).has_value());
        EXPECT_FALSE(reference._sloped(deck.min, deck.max, {std::nan(""), 0, 1}, bow, 12.0).has_value());
    }
}

// A deck plate 12 mm thick sloping down toward the bow by 5 degrees, 4000 mm long: its top face lies
// at `topAtStern` above the base line at the stern end. The box is that of the slab.
struct SlopedDeck {
    Box box;
    Vec normal;
};
SlopedDeck slopedDeck(double topAtStern, BowAxis bow) {
    const double drop = std::tan(radians(5)) * 4000.0;
    const double vertical = 12.0 / std::cos(radians(5));
    return {shipBox({0, -2000, topAtStern - drop - vertical}, {4000, 2000, topAtStern}, bow),
            toModel({std::sin(radians(5)), 0, std::cos(radians(5))}, bow)};
}

TEST(PartLocation, SlopedDeckTakesTheRounderFace) {
    ShipReference reference;
    reference.baseMm = 250.0;
    const double drop = std::tan(radians(5)) * 4000.0;    // 349.955 mm
    const double vertical = 12.0 / std::cos(radians(5));  // 12.046 mm: the faces lie 6.02 mm off the middle
    struct Row {
        const char* name;
        double topAtStern;  // above the base line
        const char* expected;
    } rows[] = {
        // Top face ends: 8000 and 7650.04 (both round to 50 mm); bottom face ends are not round.
        {"the top face is rounder", 8000.0, "BL + 8000 KIÇ / BL + 7650 BAŞ"},
        // Bottom face ends: 8000 and 7650.04; top face ends not round.
        {"the bottom face is rounder", 8000.0 + vertical, "BL + 8000 KIÇ / BL + 7650 BAŞ"},
        // Neither face has round ends (8002, 7652.04 below; 8014.05, 7664.09 above): the lower face.
        {"a tie takes the lower face", 8002.0 + vertical, "BL + 8002 KIÇ / BL + 7652 BAŞ"},
    };
    ASSERT_NEAR(drop, 349.955, 0.001);
    for (const BowAxis bow : kBows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(qv::label(bow)) + " " + row.name);
            const SlopedDeck deck = slopedDeck(reference.baseMm + row.topAtStern, bow);
            const auto sloped = reference._sloped(deck.box.min, deck.box.max, deck.normal, bow, 12.0);
            ASSERT_TRUE(sloped.has_value());
            EXPECT_EQ(sloped->first, 2);
            EXPECT_EQ(sloped->second.toStdString(), row.expected);
            const std::vector<LocationRow> rows3 =
                reference.describe(deck.box.min, deck.box.max, bow, deck.normal, 12.0);
            EXPECT_EQ(rows3[2].label, QStringLiteral("Taban"));
            EXPECT_EQ(rows3[2].text.toStdString(), row.expected);
            EXPECT_EQ(rows3[0], reference._describeBox(deck.box.min, deck.box.max, bow)[0])
                << "other rows stay";
        }
    }
    // Without a thickness the middle surface is named.
    const SlopedDeck deck = slopedDeck(reference.baseMm + 8000.0, BowAxis::plusX);
    const auto middle = reference._sloped(deck.box.min, deck.box.max, deck.normal, BowAxis::plusX, 0.0);
    ASSERT_TRUE(middle.has_value());
    EXPECT_EQ(middle->second.toStdString(), "BL + 7994 KIÇ / BL + 7644 BAŞ");
}

TEST(PartLocation, SlopedPlatesAndEndWordsForEveryBow) {
    ShipReference reference;  // 600 mm frames from 0, centre and base at 0
    const double t10 = std::tan(radians(10));
    const double c10 = std::cos(radians(10));
    struct Row {
        const char* name;
        Vec cornerA;  // ship terms
        Vec cornerB;
        Vec normal;  // ship terms
        int row;
        const char* expected;
        const char* english;  // the same on the English screen
    } rows[] = {
        // Aft face through frame 31 (18600) at the bottom, leaning 10 degrees aft over 2000 mm of height,
        // 20 mm thick: the aft face runs from 18600 up to 18600 - 352.65.
        {"transverse plate leaning aft",
         {18600 - 2000 * t10, -3000, 0},
         {18600 + 20 / c10, 3000, 2000},
         {1, 0, t10},
         0,
         "FR 31 ALT / FR 30+247 ÜST",
         "FR 31 BOTTOM / FR 30+247 TOP"},
        // Inner face at 3000 to starboard at the bottom, flaring out 10 degrees, 12 mm thick: the
        // outboard face runs from 3012.19 to 3364.84.
        {"longitudinal plate flaring to starboard",
         {0, 3000, 0},
         {5000, 3000 + 2000 * t10 + 12 / c10, 2000},
         {0, -1, t10},
         1,
         "CL + 3012 SANCAK ALT / CL + 3365 SANCAK ÜST",
         "CL + 3012 STBD BOTTOM / CL + 3365 STBD TOP"},
        {"longitudinal plate flaring to port",
         {0, -3000 - 2000 * t10 - 12 / c10, 0},
         {5000, -3000, 2000},
         {0, 1, t10},
         1,
         "CL + 3012 İSKELE ALT / CL + 3365 İSKELE ÜST",
         "CL + 3012 PORT BOTTOM / CL + 3365 PORT TOP"},
        // Standing across the ship but turned 10 degrees about the vertical: its aft face lies on frame
        // 31 at the port end and 1057.96 mm farther aft at the starboard end. Port comes first.
        {"transverse plate turned about the vertical",
         {18600 - 6000 * t10, -3000, 0},
         {18600 + 20 / c10, 3000, 2000},
         {1, t10, 0},
         0,
         "FR 31 İSKELE / FR 29+142 SANCAK",
         "FR 31 PORT / FR 29+142 STBD"},
        // A longitudinal bulkhead that runs 5 degrees off the ship's axis: 4000 mm long, from 1000 mm to
        // starboard at the stern end to 1000 + 349.96 at the bow end, 12 mm thick.
        {"longitudinal plate turned about the vertical",
         {0, 1000, 0},
         {4000, 1000 + 4000 * std::tan(radians(5)) + 12 / std::cos(radians(5)), 2000},
         {-std::tan(radians(5)), 1, 0},
         1,
         "CL + 1012 SANCAK KIÇ / CL + 1362 SANCAK BAŞ",
         "CL + 1012 STBD STERN / CL + 1362 STBD BOW"},
    };
    for (const BowAxis bow : kBows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(qv::label(bow)) + " " + row.name);
            const Box box = shipBox(row.cornerA, row.cornerB, bow);
            const Vec normal = toModel(row.normal, bow);
            const double thickness = row.row == 0 ? 20.0 : 12.0;
            const auto sloped = reference._sloped(box.min, box.max, normal, bow, thickness);
            ASSERT_TRUE(sloped.has_value());
            EXPECT_EQ(sloped->first, row.row);
            EXPECT_EQ(sloped->second.toStdString(), row.expected);
            // The normal's length and sign do not matter.
            const Vec flipped = {-3 * normal[0], -3 * normal[1], -3 * normal[2]};
            const auto same = reference._sloped(box.min, box.max, flipped, bow, thickness);
            ASSERT_TRUE(same.has_value());
            EXPECT_EQ(same->second, sloped->second);
            // English: every side and end word translated, in the same order.
            qv::AppLocale::instance().setLanguage(qv::AppLanguage::en);
            const auto english = reference._sloped(box.min, box.max, normal, bow, thickness);
            qv::AppLocale::instance().setLanguage(qv::AppLanguage::tr);
            ASSERT_TRUE(english.has_value());
            EXPECT_EQ(english->second.toStdString(), row.english);
        }
    }
}

}  // namespace
