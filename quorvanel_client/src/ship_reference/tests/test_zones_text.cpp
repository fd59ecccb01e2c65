/*
 * Tests the text form of frame zones. zonesText writes "from:spacing" pieces joined by "; ", or
 * the bare spacing when there is one zone. parseZones reads that form back with more leniency and
 * stricter limits. A bare spacing means a zone from frame 0, pieces may come in any order and be
 * split by line feeds, and "," is a decimal point. One bad piece rejects the whole text.
 */
#include <gtest/gtest.h>
#include <ship_reference/ship_reference.h>

namespace {

using qv::FrameZone;
using qv::ShipReference;
using Zones = std::vector<FrameZone>;

// zonesText writes any spacing, even 0.00001, in its shortest decimal form. The spacing limits are
// enforced only when text is read.
TEST(ZonesText, Written) {
    struct Row {
        const char* name;
        Zones zones;
        const char* expected;
    } rows[] = {
        {"one zone is its spacing alone", {{0, 600.0}}, "600"},
        {"one zone not from 0 is still its spacing", {{25, 700.0}}, "700"},
        {"shortest decimal form", {{0, 612.5}}, "612.5"},
        {"no exponent for small spacings", {{0, 0.00001}}, "0.00001"},
        {"three zones", {{0, 600.0}, {25, 700.0}, {180, 600.0}}, "0:600; 25:700; 180:600"},
        {"negative first frame", {{-10, 500.0}, {0, 600.0}}, "-10:500; 0:600"},
        {"a decimal spacing among zones", {{0, 600.0}, {25, 612.25}}, "0:600; 25:612.25"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ShipReference reference;
        reference.zones = row.zones;
        EXPECT_EQ(reference.zonesText().toStdString(), row.expected);
    }
}

// Pieces are trimmed, empty pieces between separators are skipped and zones come back sorted by
// first frame.
TEST(ZonesText, Read) {
    struct Row {
        const char* name;
        const char* text;
        Zones expected;
    } rows[] = {
        {"a spacing alone is one zone from 0", "600", {{0, 600.0}}},
        {"two zones", "0:600; 25:700", {{0, 600.0}, {25, 700.0}}},
        {"decimal comma", "25:612,5", {{25, 612.5}}},
        {"sorted, spaces, line feeds and empty pieces", " 25 : 700 \n\n 0:600 ;;", {{0, 600.0}, {25, 700.0}}},
        {"negative first frame", "-10:500; 0:600", {{-10, 500.0}, {0, 600.0}}},
        {"largest spacing", "10000", {{0, 10000.0}}},
        {"smallest spacing", "1", {{0, 1.0}}},
        {"frame limit", "-100000:500; 100000:600", {{-100000, 500.0}, {100000, 600.0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto zones = ShipReference::parseZones(QString::fromUtf8(row.text));
        ASSERT_TRUE(zones.has_value());
        EXPECT_EQ(*zones, row.expected);
    }
}

// A bare "600" is a zone from frame 0, so together with "0:700" it gives two zones from the same
// frame, and the text is rejected. "0,5" as a first frame reads as 0.5, which is not an integer.
TEST(ZonesText, Rejected) {
    const struct {
        const char* name;
        const char* text;
    } rows[] = {
        {"two zones from frame 0", "600; 0:700"},
        {"zero spacing", "10:0"},
        {"spacing above 10000", "1:20000"},
        {"negative spacing", "0:-600"},
        {"first frame not an integer", "0,5:600"},
        {"two colons", "1:2:600"},
        {"empty", ""},
        {"blank", "   "},
        {"only separators", " ; \n ;"},
        {"not a number", "abc"},
        {"empty spacing", "25:"},
        {"empty first frame", ":600"},
        {"NaN", "0:nan"},
        {"infinity", "inf"},
        {"tiny spacing", "1e-300"},
        {"spacing below a millimetre", "0:0,5"},
        {"frame beyond the limit", "100001:600"},
        {"one bad piece spoils the text", "0:600; 25:x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(ShipReference::parseZones(QString::fromUtf8(row.text)).has_value());
    }
}

// Writing then reading gives the same zones, apart from a single zone, which loses its first
// frame.
TEST(ZonesText, RoundTrip) {
    const Zones cases[] = {
        {{0, 600.0}},
        {{0, 612.5}},
        {{0, 600.0}, {25, 700.0}, {180, 600.0}},
        {{-10, 500.0}, {0, 600.0}},
        {{-3, 333.3}, {7, 1.05}, {99, 9999.999}},
    };
    for (const Zones& zones : cases) {
        ShipReference reference;
        reference.zones = zones;
        SCOPED_TRACE(reference.zonesText().toStdString());
        const auto read = ShipReference::parseZones(reference.zonesText());
        ASSERT_TRUE(read.has_value());
        if (zones.size() == 1) {
            // One zone is written as its spacing alone and reads back from frame 0: the same frames.
            EXPECT_EQ(*read, (Zones{{0, zones.front().spacingMm}}));
        } else {
            EXPECT_EQ(*read, zones);
        }
    }
}

}  // namespace
