/*
 * Tests the measurement model. They check the label, the detail rows and the entity note that each
 * tool's measurement shows, the values derived from its points, and the locale-independent number
 * texts. They also cover JSON writing and reading for measurements, measure entities and camera
 * poses. Most tests are table-driven: a helper builds Measurement values with Extras, and each row
 * is checked inside SCOPED_TRACE so a failure names its row. The JSON tests check exact written
 * text, round trips through objects and through dumped text, the reading rules for malformed
 * input, and a seeded mutation fuzz that must never throw.
 */
#include <gtest/gtest.h>
#include <measure/measurement.h>
#include <measure/mm_text.h>

#include <QLocale>
#include <clocale>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>

namespace {

using qv::DetailRow;
using qv::EntityKind;
using qv::MeasureEntity;
using qv::Measurement;
using qv::MeasureTool;
using qv::Vec3d;
using Json = nlohmann::ordered_json;

// Uses nlohmann's throwing parse, so it is only suited to the well-formed literals in these
// tables; the fuzz test uses the non-throwing overload instead.
Json parse(const char* text) {
    return Json::parse(text);
}

// Converts UTF-8 title/value pairs into DetailRow values in the given order, because details() is
// compared as an ordered vector.
std::vector<DetailRow> rows(std::initializer_list<std::pair<const char*, const char*>> list) {
    std::vector<DetailRow> result;
    for (const auto& [title, value] : list) {
        result.push_back({QString::fromUtf8(title), QString::fromUtf8(value)});
    }
    return result;
}

// Fills only the entity kinds and the optional angle between the entities; entities, names and the
// intersecting flag stay at their Extras defaults.
Measurement::Extras kinds(EntityKind a, EntityKind b, std::optional<double> angle = std::nullopt) {
    Measurement::Extras extras;
    extras.entityKinds = std::array<EntityKind, 2>{a, b};
    extras.entityAngleDegrees = angle;
    return extras;
}

// Sets the intersecting flag and the two part names used by the objects-tool rows; both names
// appear joined by an arrow in the expected details.
Measurement::Extras objects(bool intersecting) {
    Measurement::Extras extras;
    extras.intersecting = intersecting;
    extras.objectNames = std::array<QString, 2>{QStringLiteral("Posta 12"), QStringLiteral("Güverte")};
    return extras;
}

// Two line entities whose segments run from the origin along +X and +Y, both of length 2; the
// "angle between two edges" row pairs them with a 60° point set.
Measurement::Extras lineEntities() {
    Measurement::Extras extras;
    extras.entities = std::array<MeasureEntity, 2>{MeasureEntity::line({1, 0, 0}, {0, 0, 0}, {2, 0, 0}),
                                                   MeasureEntity::line({0, 1, 0}, {0, 0, 0}, {0, 2, 0})};
    return extras;
}

// One expected-text case: the measurement, its label, its full details rows in order, and the
// entity note, which is nullopt where entityNote() must return nothing.
struct TextRow {
    const char* name;
    Measurement measurement;
    const char* label;
    std::vector<DetailRow> details;
    std::optional<const char*> note;
};

// Shared by the label test, the round-trip test and the fuzz seed, so any row added here is
// checked in all three.
std::vector<TextRow> textRows() {
    // Cosine and sine of 60° place the third angle point at (5, 8.66…, 0), 10 mm from the vertex
    // at 60° from the +X arm.
    const double c60 = std::cos(60 * M_PI / 180), s60 = std::sin(60 * M_PI / 180);
    return {
        {"distance between two points",
         Measurement(MeasureTool::distance, {{0, 0, 0}, {3, -4, 0}},
                     kinds(EntityKind::point, EntityKind::point)),
         "5.0 mm", rows({{"Mesafe", "5.0 mm"}, {"ΔX", "3.0 mm"}, {"ΔY", "4.0 mm"}, {"ΔZ", "0.0 mm"}}),
         std::nullopt},
        {"distance between parallel planes",
         Measurement(MeasureTool::distance, {{0, 0, 0}, {0, 0, 5}},
                     kinds(EntityKind::plane, EntityKind::plane)),
         "5.0 mm",
         rows({{"Mesafe", "5.0 mm"},
               {"ΔX", "0.0 mm"},
               {"ΔY", "0.0 mm"},
               {"ΔZ", "5.0 mm"},
               {"Ölçülen", "yüzey ↔ yüzey"},
               {"Not", "Dik mesafe; çizgi ve yüzey sonsuz uzatılmış sayılır"}}),
         "Dik mesafe; çizgi ve yüzey sonsuz uzatılmış sayılır"},
        {"crossing planes show their angle",
         Measurement(MeasureTool::distance, {{1, 1, 1}, {1, 1, 1}},
                     kinds(EntityKind::plane, EntityKind::plane, 90)),
         "90.0°",
         rows({{"Açı", "90.0° (90.0°)"},
               {"Ölçülen", "yüzey ↔ yüzey"},
               {"Not", "Yüzeyler sonsuz uzatılmış sayılır; açı bu ikisinin arasındadır"}}),
         "Yüzeyler sonsuz uzatılmış sayılır; açı bu ikisinin arasındadır"},
        {"line and plane apart with an angle",
         Measurement(MeasureTool::distance, {{0, 0, 0}, {0, 0, 2}},
                     kinds(EntityKind::line, EntityKind::plane, 30)),
         "2.0 mm",
         rows({{"Açı", "30.0° (150.0°)"},
               {"Mesafe", "2.0 mm"},
               {"ΔX", "0.0 mm"},
               {"ΔY", "0.0 mm"},
               {"ΔZ", "2.0 mm"},
               {"Ölçülen", "çizgi ↔ yüzey"},
               {"Not", "Yüzeyler sonsuz uzatılmış sayılır; açı bu ikisinin arasındadır"}}),
         "Yüzeyler sonsuz uzatılmış sayılır; açı bu ikisinin arasındadır"},
        {"skew lines measured where they come closest",
         Measurement(MeasureTool::distance, {{0, 0, 0}, {0, 0, 10}},
                     kinds(EntityKind::line, EntityKind::line, 40)),
         "10.0 mm",
         rows({{"Açı", "40.0° (140.0°)"},
               {"Mesafe", "10.0 mm"},
               {"ΔX", "0.0 mm"},
               {"ΔY", "0.0 mm"},
               {"ΔZ", "10.0 mm"},
               {"Ölçülen", "çizgi ↔ çizgi"},
               {"Not", "Çizgiler paralel değil (açı 40.0°); en yakın oldukları yer ölçüldü"}}),
         "Çizgiler paralel değil (açı 40.0°); en yakın oldukları yer ölçüldü"},
        {"crossing lines: just below the touching distance",
         Measurement(MeasureTool::distance, {{0, 0, 0}, {0, 0.049, 0}},
                     kinds(EntityKind::line, EntityKind::line, 40.04)),
         "40.0°",
         rows({{"Açı", "40.0° (140.0°)"},
               {"Ölçülen", "çizgi ↔ çizgi"},
               {"Not", "Çizgiler kesişiyor (açı 40.0°)"}}),
         "Çizgiler kesişiyor (açı 40.0°)"},
        {"polyline length", Measurement(MeasureTool::length, {{0, 0, 0}, {3, 4, 0}, {3, 4, 10}, {3, 4, 10}}),
         "15.0 mm", rows({{"Toplam uzunluk", "15.0 mm"}, {"Parça sayısı", "3"}}), std::nullopt},
        {"intersecting parts", Measurement(MeasureTool::objects, {{1, 2, 3}, {1, 2, 3}}, objects(true)),
         "kesişiyor", rows({{"En kısa mesafe", "parçalar kesişiyor"}, {"Parçalar", "Posta 12 ↔ Güverte"}}),
         std::nullopt},
        {"touching parts", Measurement(MeasureTool::objects, {{1, 2, 3}, {1, 2, 3}}, objects(false)),
         "değiyor", rows({{"En kısa mesafe", "0.0 mm (değiyor)"}, {"Parçalar", "Posta 12 ↔ Güverte"}}),
         std::nullopt},
        {"parts apart, no names", Measurement(MeasureTool::objects, {{0, 0, 0}, {-1.26, 0, 2.24}}), "2.6 mm",
         rows({{"En kısa mesafe", "2.6 mm"}, {"ΔX", "1.3 mm"}, {"ΔY", "0.0 mm"}, {"ΔZ", "2.2 mm"}}),
         std::nullopt},
        {"three-point angle", Measurement(MeasureTool::angle, {{10, 0, 0}, {0, 0, 0}, {0, 0, 7}}), "90.0°",
         rows({{"Açı", "90.00°"}}), std::nullopt},
        {"angle with a point on the vertex",
         Measurement(MeasureTool::angle, {{10, 0, 0}, {0, 0, 0}, {0, 0, 0}}), "tanımsız",
         rows({{"Açı", "tanımsız"}}), std::nullopt},
        {"angle between two edges",
         Measurement(MeasureTool::angle, {{10, 0, 0}, {0, 0, 0}, {10 * c60, 10 * s60, 0}}, lineEntities()),
         "60.0°", rows({{"Açı", "60.00°"}, {"Öbür taraf", "120.00°"}, {"Ölçülen", "çizgi ↔ çizgi"}}),
         std::nullopt},
        {"arc through collinear points", Measurement(MeasureTool::arc, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}),
         "noktalar doğrusal", rows({{"Yay", "noktalar aynı doğru üzerinde"}}), std::nullopt},
        {"half-circle arc", Measurement(MeasureTool::arc, {{50, 0, 0}, {0, 50, 0}, {-50, 0, 0}}), "R 50.0 mm",
         rows({{"Yarıçap", "50.0 mm"},
               {"Çap", "100.0 mm"},
               {"Yay uzunluğu", "157.1 mm"},
               {"Merkez açısı", "180.00°"}}),
         std::nullopt},
    };
}

// For each row that has a note, the expected details end with a row titled "Not" that holds the
// same text as entityNote().
TEST(Measurement, LabelsDetailsAndNotes) {
    for (const TextRow& row : textRows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.measurement.label(), QString::fromUtf8(row.label));
        EXPECT_EQ(row.measurement.details(), row.details);
        const std::optional<QString> note = row.measurement.entityNote();
        // ASSERT stops the whole test, not only this row, before *note is read on a mismatch.
        ASSERT_EQ(note.has_value(), row.note.has_value());
        if (note) {
            EXPECT_EQ(*note, QString::fromUtf8(*row.note));
        }
    }
}

// In the point/line case, the points differ by (3, -4, 0), yet deltaMm() gives (3, 4, 0). The
// deltas are magnitudes, as the ΔY "4.0 mm" detail of the first text row also shows. A 10° entity
// angle with a point entity and a 5 mm gap does not make it an angle result.
TEST(Measurement, DerivedValues) {
    // Three collinear points have no circle through them, so arc(), lengthMm() and angleDegrees()
    // are all empty.
    const Measurement collinearArc(MeasureTool::arc, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    EXPECT_FALSE(collinearArc.arc());
    EXPECT_FALSE(collinearArc.lengthMm());
    EXPECT_FALSE(collinearArc.angleDegrees());

    // An angle measurement yields only an angle: no length and no delta, even though its points
    // are distinct.
    const Measurement angle(MeasureTool::angle, {{10, 0, 0}, {0, 0, 0}, {0, 0, 7}});
    EXPECT_FALSE(angle.lengthMm());
    EXPECT_DOUBLE_EQ(*angle.angleDegrees(), 90.0);
    EXPECT_FALSE(angle.deltaMm());

    // A radius of 50 through (50,0,0), (0,50,0) and (-50,0,0) gives the half-circle length 50π ≈
    // 157.08 and a central angle of 180°.
    const Measurement arc(MeasureTool::arc, {{50, 0, 0}, {0, 50, 0}, {-50, 0, 0}});
    EXPECT_NEAR(*arc.lengthMm(), 50 * M_PI, 1e-9);
    EXPECT_NEAR(*arc.angleDegrees(), 180.0, 1e-9);

    const Measurement points(MeasureTool::distance, {{1, 5, 9}, {4, 1, 9}},
                             kinds(EntityKind::point, EntityKind::line, 10));
    EXPECT_EQ(*points.deltaMm(), (Vec3d{3, 4, 0}));
    EXPECT_DOUBLE_EQ(*points.lengthMm(), 5.0);
    EXPECT_FALSE(points.isAngleResult());
}

TEST(MmText, OneDecimalPointSeparatorAnyLocale) {
    // The process may run under a locale with a decimal comma (setlocale as Qt does at start-up).
    std::setlocale(LC_ALL, "tr_TR.UTF-8");
    // Both the C locale and Qt's default locale are switched, so mmText must ignore either one.
    // The test restores both at the end so later tests run under C.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    // One decimal, a point as separator and no digit grouping: 1234.56 becomes 1234.6, not a comma
    // form.
    EXPECT_EQ(qv::mmText(1234.56), QStringLiteral("1234.6 mm"));
    EXPECT_EQ(qv::mmText(0), QStringLiteral("0.0 mm"));
    // -3.04 rounds to -3.0 and keeps its sign, and -0.5 stays -0.5.
    EXPECT_EQ(qv::mmText(-3.04), QStringLiteral("-3.0 mm"));
    EXPECT_EQ(qv::mmText(-0.5), QStringLiteral("-0.5 mm"));
    // Large values are written in positional form without an exponent.
    EXPECT_EQ(qv::mmText(1e7), QStringLiteral("10000000.0 mm"));
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, "C");
}

// fixedText rounds from the exact binary value of the double. True ties round away from zero, and
// literals such as 0.35, whose double lies just below the tie, round down.
TEST(FixedText, ExactTiesGoAwayFromZeroAndNearTiesFollowTheExactValue) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // The 2^-20 case has an exact decimal expansion, so its 20th digit 5 is a real tie and rounds
    // the 19th up. 2.5 - 2^-51 lies below the tie and gives 2. 0.5 + 2^-53 lies above it and gives
    // 1. The smallest subnormal gives twenty zero digits with no sign.
    const Case cases[] = {
        {0.25, 1, "0.3"},  // exactly halfway: away from zero (halfway-to-even would give 0.2)
        {-0.25, 1, "-0.3"},
        {0.75, 1, "0.8"},
        {2.5, 0, "3"},
        {0.35, 1, "0.3"},     // the double is 0.34999…: below the tie
        {0.15, 1, "0.1"},     // 0.1499…
        {1.45, 1, "1.4"},     // 1.4499…
        {9.95, 1, "9.9"},     // 9.9499…
        {99.96, 1, "100.0"},  // a carry through every digit
        {0.04, 1, "0.0"},
        {-0.04, 1, "0.0"},
        {120.5, 1, "120.5"},
        {1.0 / 3.0, 3, "0.333"},
        {1e16, 1, "10000000000000000.0"},
        // Ties and near ties far down the expansion, and the smallest double.
        {0.00000095367431640625, 19, "0.0000009536743164063"},  // 2^-20, exactly halfway
        {2.5 - 0x1p-51, 0, "2"},
        {0.5 + 0x1p-53, 0, "1"},
        {0x1p-1074, 20, "0.00000000000000000000"},
    };
    // The streamed value and decimal count name the failing case, since the loop has no
    // SCOPED_TRACE.
    for (const Case& c : cases)
        EXPECT_EQ(qv::fixedText(c.value, c.decimals), QString::fromLatin1(c.text))
            << c.value << " " << c.decimals;
}

// ---- JSON --------------------------------------------------------------------------------------

MeasureEntity squarePlane(std::size_t pointsPerLoop, std::size_t loops) {
    // Builds `loops` outline loops of `pointsPerLoop` points each, point k of loop i at (k, i,
    // 0.5). The normal (0,0,2) is written back as (0,0,1) in the golden text, so the factory
    // stores a unit normal.
    qv::OutlineLoops outline(loops);
    for (std::size_t i = 0; i < loops; ++i) {
        for (std::size_t k = 0; k < pointsPerLoop; ++k) {
            outline[i].push_back({double(k), double(i), 0.5});
        }
    }
    // The final true is the planar flag, written as "planar":true alongside the outline.
    return MeasureEntity::plane({1, 1, 0.5}, {0, 0, 2}, std::move(outline), true);
}

struct GoldenRow {
    const char* name;
    Measurement measurement;
    const char* json;
};

// The golden strings fix key order as well as values, since ordered_json dumps keys in insertion
// order. Each string must also read back to an equal Measurement.
TEST(MeasurementJson, GoldenTexts) {
    // The line's segment from (0,0,0) to (4,0,0) is written with direction (1,0,0), and the plane
    // from squarePlane(2, 1) has one loop of two points.
    Measurement::Extras entityExtras = kinds(EntityKind::line, EntityKind::plane, 30);
    entityExtras.entities =
        std::array<MeasureEntity, 2>{MeasureEntity::line({1, 0, 0}, {0, 0, 0}, {4, 0, 0}), squarePlane(2, 1)};
    // "intersecting" is written only when true, and optional keys are absent rather than null when
    // not set.
    const GoldenRow rows[] = {
        {"points only", Measurement(MeasureTool::length, {{0, 0, 0}, {1.5, -2, 3}}),
         R"({"tool":"length","points":[[0.0,0.0,0.0],[1.5,-2.0,3.0]]})"},
        {"objects with every key of theirs",
         Measurement(MeasureTool::objects, {{0, 0, 0}, {0, 0, 0}}, objects(true)),
         R"({"tool":"objects","points":[[0.0,0.0,0.0],[0.0,0.0,0.0]],"intersecting":true,)"
         R"("objects":["Posta 12","Güverte"]})"},
        {"objects apart: no intersecting key",
         Measurement(MeasureTool::objects, {{0, 0, 0}, {1, 0, 0}}, objects(false)),
         R"({"tool":"objects","points":[[0.0,0.0,0.0],[1.0,0.0,0.0]],"objects":["Posta 12","Güverte"]})"},
        {"entities, kinds and angle in order",
         Measurement(MeasureTool::distance, {{0, 0, 0}, {0, 0, 0}}, entityExtras),
         R"({"tool":"distance","points":[[0.0,0.0,0.0],[0.0,0.0,0.0]],"kinds":["line","plane"],"entity_angle":30.0,)"
         R"("entities":[{"kind":"line","point":[1.0,0.0,0.0],"direction":[1.0,0.0,0.0],)"
         R"("segment":[[0.0,0.0,0.0],[4.0,0.0,0.0]]},)"
         R"({"kind":"plane","point":[1.0,1.0,0.5],"direction":[0.0,0.0,1.0],)"
         R"("outline":[[[0.0,0.0,0.5],[1.0,0.0,0.5]]],"planar":true}]})"},
    };
    for (const GoldenRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.measurement.toJson().dump(), row.json);
        EXPECT_EQ(Measurement::fromJson(parse(row.json)), row.measurement);
    }
}

// The 400-point limit counts points over all loops: two loops of 200 reach it exactly.
TEST(MeasurementJson, OutlineLimitIsFourHundredPoints) {
    // 400 points in all (two loops of 200) are stored; 401 (one more loop of one) are not.
    const MeasureEntity kept = squarePlane(200, 2);
    const Json keptJson = kept.toJson();
    EXPECT_EQ(keptJson["outline"].size(), 2u);
    EXPECT_EQ(keptJson["planar"], true);
    EXPECT_EQ(MeasureEntity::fromJson(keptJson), kept);

    // Adding a loop of one point makes 401. Writing then drops both "outline" and "planar", and
    // reading that back yields neither.
    qv::OutlineLoops tooMany = *kept.outlineMm();
    tooMany.push_back({{9, 9, 0.5}});
    const MeasureEntity dropped = MeasureEntity::plane({1, 1, 0.5}, {0, 0, 1}, tooMany, true);
    EXPECT_EQ(dropped.toJson().dump(), R"({"kind":"plane","point":[1.0,1.0,0.5],"direction":[0.0,0.0,1.0]})");
    const auto readBack = MeasureEntity::fromJson(dropped.toJson());
    ASSERT_TRUE(readBack);
    EXPECT_FALSE(readBack->outlineMm());
    EXPECT_FALSE(readBack->outlinePlanar());
}

// Comparing after dump and parse also requires the writer to emit enough digits to reproduce every
// double exactly.
TEST(MeasurementJson, EveryTextRowRoundTrips) {
    for (const TextRow& row : textRows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Measurement::fromJson(row.measurement.toJson()), row.measurement);
        // Through text as well: numbers written and read again are the same doubles.
        EXPECT_EQ(Measurement::fromJson(Json::parse(row.measurement.toJson().dump())), row.measurement);
    }
}

// The plane factory scales random normals to unit length, and reading normalises stored directions
// again. Equality after a text round trip therefore needs an already-unit vector to keep its exact
// bits when normalised again. Fixed seed 7 makes the 2000 cases repeatable.
TEST(MeasurementJson, UnitDirectionsRoundTripBitForBit) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> coordinate(-1e4, 1e4);
    for (int i = 0; i < 2000; ++i) {
        const Vec3d p{coordinate(random), coordinate(random), coordinate(random)};
        const Vec3d n{coordinate(random), coordinate(random), coordinate(random)};
        const MeasureEntity plane = MeasureEntity::plane(p, n, std::nullopt, false);
        // Built with the plane's unit direction so the line case covers the same bit-exactness for
        // lines.
        const MeasureEntity line(EntityKind::line, p, plane.direction());
        ASSERT_EQ(MeasureEntity::fromJson(Json::parse(plane.toJson().dump())), plane) << i;
        ASSERT_EQ(MeasureEntity::fromJson(Json::parse(line.toJson().dump())), line) << i;
    }
}

struct ReadRow {
    const char* name;
    const char* json;
    std::optional<Measurement> expected;
};

// Faults in the tool, the points or a coordinate reject the whole record (nullopt). Faulty
// optional extras are only dropped, and the measurement is kept without them.
TEST(MeasurementJson, ReadingRules) {
    const Vec3d a{0, 0, 0}, b{1, 2, 3};
    // Expected for the row where one entity is invalid: the kinds survive while both entities are
    // discarded.
    Measurement::Extras oneEntity = kinds(EntityKind::point, EntityKind::point);
    // Distance needs exactly two points and angle three, and length rejects a single point. Each
    // coordinate must be a JSON number. Strings, bools, nulls and nested lists are refused even
    // where they hold a number.
    const ReadRow rows[] = {
        {"not an object", R"([["distance"]])", std::nullopt},
        {"null", R"(null)", std::nullopt},
        {"unknown tool", R"({"tool":"volume","points":[[0,0,0],[1,2,3]]})", std::nullopt},
        {"tool in another case", R"({"tool":"Distance","points":[[0,0,0],[1,2,3]]})", std::nullopt},
        {"tool not a text", R"({"tool":0,"points":[[0,0,0],[1,2,3]]})", std::nullopt},
        {"points missing", R"({"tool":"distance"})", std::nullopt},
        {"points not a list", R"({"tool":"distance","points":{"a":[0,0,0]}})", std::nullopt},
        {"three points under distance", R"({"tool":"distance","points":[[0,0,0],[1,2,3],[1,2,3]]})",
         std::nullopt},
        {"two points under angle", R"({"tool":"angle","points":[[0,0,0],[1,2,3]]})", std::nullopt},
        {"one point under length", R"({"tool":"length","points":[[0,0,0]]})", std::nullopt},
        {"a text coordinate", R"({"tool":"distance","points":[[0,"0",0],[1,2,3]]})", std::nullopt},
        {"a bool coordinate", R"({"tool":"distance","points":[[0,true,0],[1,2,3]]})", std::nullopt},
        {"a null coordinate", R"({"tool":"distance","points":[[0,0,null],[1,2,3]]})", std::nullopt},
        {"a nested list coordinate", R"({"tool":"distance","points":[[0,[0],0],[1,2,3]]})", std::nullopt},
        {"a point of two numbers", R"({"tool":"distance","points":[[0,0],[1,2,3]]})", std::nullopt},
        {"a point of four numbers", R"({"tool":"distance","points":[[0,0,0,0],[1,2,3]]})", std::nullopt},
        {"integers beyond int64 are read as doubles",
         R"({"tool":"distance","points":[[18446744073709551615,0,0],[100000000000000000000000,2,3]]})",
         Measurement(MeasureTool::distance, {{18446744073709551615.0, 0, 0}, {1e23, 2, 3}})},
        {"intersecting 1 is not true", R"({"tool":"objects","points":[[0,0,0],[1,2,3]],"intersecting":1})",
         Measurement(MeasureTool::objects, {a, b})},
        {"objects with one name", R"({"tool":"objects","points":[[0,0,0],[1,2,3]],"objects":["A"]})",
         Measurement(MeasureTool::objects, {a, b})},
        {"objects with a number for a name",
         R"({"tool":"objects","points":[[0,0,0],[1,2,3]],"objects":["A",2]})",
         Measurement(MeasureTool::objects, {a, b})},
        {"kinds with an unknown kind",
         R"({"tool":"distance","points":[[0,0,0],[1,2,3]],"kinds":["point","edge"]})",
         Measurement(MeasureTool::distance, {a, b})},
        {"entity angle a text", R"({"tool":"distance","points":[[0,0,0],[1,2,3]],"entity_angle":"30"})",
         Measurement(MeasureTool::distance, {a, b})},
        {"one invalid entity keeps the measurement without entities",
         R"({"tool":"distance","points":[[0,0,0],[1,2,3]],"kinds":["point","point"],)"
         R"("entities":[{"kind":"point","point":[0,0,0]},{"kind":"point","point":[1,2]}]})",
         Measurement(MeasureTool::distance, {a, b}, oneEntity)},
        {"one entity only",
         R"({"tool":"distance","points":[[0,0,0],[1,2,3]],"entities":[{"kind":"point","point":[0,0,0]}]})",
         Measurement(MeasureTool::distance, {a, b})},
    };
    // ASSERT_NO_THROW requires rejection by nullopt, never by an exception, for each malformed
    // row.
    for (const ReadRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<Measurement> read;
        ASSERT_NO_THROW(read = Measurement::fromJson(parse(row.json)));
        EXPECT_EQ(read, row.expected);
    }
}

struct EntityRow {
    const char* name;
    const char* json;
    std::optional<MeasureEntity> expected;
};

// Reading an entity normalises what it finds. A point kind ignores any direction. A segment takes
// precedence over a stored direction, and a degenerate line or plane becomes a point at its stored
// point.
TEST(MeasureEntityJson, ReadingRules) {
    const Vec3d p{1, 2, 3};
    // The zero-length segment row reads back as a point at "point" (1,2,3), not at the segment's
    // (5,5,5). The 1e200 direction is scaled to (1,0,0). "x" and two-number loops are skipped
    // while valid loops keep their order. planar counts only as the boolean true.
    const EntityRow rows[] = {
        {"a point", R"({"kind":"point","point":[1,2,3],"direction":[1,0,0]})", MeasureEntity::atPoint(p)},
        {"a zero-length segment reads as a point",
         R"({"kind":"line","point":[1,2,3],"direction":[1,0,0],"segment":[[5,5,5],[5,5,5]]})",
         MeasureEntity::atPoint(p)},
        {"a segment gives the direction", R"({"kind":"line","point":[1,2,3],"segment":[[0,0,0],[0,0,-2]]})",
         MeasureEntity::line(p, {0, 0, 0}, {0, 0, -2})},
        {"a stored direction without segment is made unit",
         R"({"kind":"line","point":[1,2,3],"direction":[1e200,0,0]})",
         MeasureEntity(EntityKind::line, p, Vec3d{1, 0, 0})},
        {"a bad segment falls back to the direction",
         R"({"kind":"line","point":[1,2,3],"direction":[0,2,0],"segment":[[0,0,0]]})",
         MeasureEntity(EntityKind::line, p, Vec3d{0, 1, 0})},
        {"a zero direction without segment", R"({"kind":"line","point":[1,2,3],"direction":[0,0,0]})",
         std::nullopt},
        {"a line with neither", R"({"kind":"line","point":[1,2,3]})", std::nullopt},
        {"a plane without normal", R"({"kind":"plane","point":[1,2,3],"outline":[[[0,0,0]]]})", std::nullopt},
        {"a plane with a zero normal is its point", R"({"kind":"plane","point":[1,2,3],"direction":[0,0,0]})",
         MeasureEntity::atPoint(p)},
        {"invalid outline loops are skipped",
         R"({"kind":"plane","point":[1,2,3],"direction":[0,0,3],"outline":[[[0,0,0],[1,0,0]],[[0,0]],"x",[[2,2,2]]],"planar":true})",
         MeasureEntity::plane(p, {0, 0, 1}, qv::OutlineLoops{{{0, 0, 0}, {1, 0, 0}}, {{2, 2, 2}}}, true)},
        {"an outline of invalid loops only is no outline",
         R"({"kind":"plane","point":[1,2,3],"direction":[0,0,1],"outline":[[[0,0]]],"planar":true})",
         MeasureEntity::plane(p, {0, 0, 1}, std::nullopt, false)},
        {"planar only for true",
         R"({"kind":"plane","point":[1,2,3],"direction":[0,0,1],"outline":[[[0,0,0]]],"planar":"true"})",
         MeasureEntity::plane(p, {0, 0, 1}, qv::OutlineLoops{{{0, 0, 0}}}, false)},
        {"unknown kind", R"({"kind":"circle","point":[1,2,3]})", std::nullopt},
        {"kind not a text", R"({"kind":["point"],"point":[1,2,3]})", std::nullopt},
        {"point missing", R"({"kind":"point"})", std::nullopt},
        {"not an object", R"("point")", std::nullopt},
    };
    for (const EntityRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<MeasureEntity> read;
        ASSERT_NO_THROW(read = MeasureEntity::fromJson(parse(row.json)));
        EXPECT_EQ(read, row.expected);
    }
}

// A zero-length segment, a difference that overflows (1e308 - (-1e308)), a NaN or an infinite
// component, and a zero normal each produce atPoint(p) instead of a direction.
TEST(MeasureEntity, FactoriesRefuseUnusableDirections) {
    const Vec3d p{1, 2, 3};
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(MeasureEntity::line(p, {0, 0, 0}, {0, 0, 0}), MeasureEntity::atPoint(p));
    EXPECT_EQ(MeasureEntity::line(p, {-1e308, 0, 0}, {1e308, 0, 0}), MeasureEntity::atPoint(p));
    EXPECT_EQ(MeasureEntity::line(p, {0, 0, 0}, {nan, 0, 0}), MeasureEntity::atPoint(p));
    EXPECT_EQ(MeasureEntity::plane(p, {0, inf, 0}, qv::OutlineLoops{{p}}, true), MeasureEntity::atPoint(p));
    EXPECT_EQ(MeasureEntity::plane(p, {0, 0, 0}, std::nullopt, false), MeasureEntity::atPoint(p));
    // Lengths come from hypot: a normal whose square overflows is still scaled to unit length,
    // and so is one whose square underflows.
    EXPECT_EQ(MeasureEntity::plane(p, {0, 0, 1e200}, std::nullopt, false).direction(), (Vec3d{0, 0, 1}));
    EXPECT_EQ(MeasureEntity::plane(p, {0, 3e-200, 0}, std::nullopt, false).direction(), (Vec3d{0, 1, 0}));
}

struct CameraRow {
    const char* name;
    Json json;
    std::optional<qv::CameraPose> expected;
};

// The writer emits target, distance, yaw and pitch in that order. The reader accepts any key order
// and integer values. Distance must be greater than zero, and every value must be a finite number.
TEST(CameraPoseJson, WriteAndRead) {
    const qv::CameraPose pose{{1.5, -2, 0}, 12.25, 0.5, -0.25};
    EXPECT_EQ(qv::cameraPoseToJson(pose).dump(),
              R"({"target":[1.5,-2.0,0.0],"distance":12.25,"yaw":0.5,"pitch":-0.25})");
    // The text "1e400" fails to parse, but a decoded value can hold infinities all the same.
    const double inf = std::numeric_limits<double>::infinity();
    // Starts from a valid pose and replaces one key with a value held directly in the Json, so
    // infinities and NaN reach the reader without going through text.
    const auto withValue = [](const char* key, Json value) {
        Json json = parse(R"({"target":[0,0,0],"distance":1,"yaw":0,"pitch":0})");
        json[key] = std::move(value);
        return json;
    };
    const CameraRow rows[] = {
        {"written form", parse(R"({"target":[1.5,-2.0,0.0],"distance":12.25,"yaw":0.5,"pitch":-0.25})"),
         pose},
        {"integers", parse(R"({"pitch":0,"yaw":1,"distance":3,"target":[0,0,0]})"),
         qv::CameraPose{{0, 0, 0}, 3, 1, 0}},
        {"distance 0", parse(R"({"target":[0,0,0],"distance":0,"yaw":0,"pitch":0})"), std::nullopt},
        {"negative distance", parse(R"({"target":[0,0,0],"distance":-1,"yaw":0,"pitch":0})"), std::nullopt},
        {"target of two numbers", parse(R"({"target":[0,0],"distance":1,"yaw":0,"pitch":0})"), std::nullopt},
        {"infinite distance", withValue("distance", inf), std::nullopt},
        {"infinite target", withValue("target", Json::array({0, -inf, 0})), std::nullopt},
        {"infinite pitch", withValue("pitch", inf), std::nullopt},
        {"NaN yaw", withValue("yaw", std::nan("")), std::nullopt},
        {"yaw a text", parse(R"({"target":[0,0,0],"distance":1,"yaw":"0","pitch":0})"), std::nullopt},
        {"pitch missing", parse(R"({"target":[0,0,0],"distance":1,"yaw":0})"), std::nullopt},
        {"not an object", parse(R"([0,0,0])"), std::nullopt},
    };
    // Every rejected pose must come back as nullopt rather than as an exception.
    for (const CameraRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<qv::CameraPose> read;
        ASSERT_NO_THROW(read = qv::cameraPoseFromJson(row.json));
        EXPECT_EQ(read, row.expected);
    }
}

// Random values of every JSON type, including the awkward ones.
Json randomValue(std::mt19937& random, int depth) {
    // Past depth 2 only cases 0–8 can occur: scalars and the empty array. This bounds the
    // recursion. Cases 9 and 10 nest two children, the object form with "kind" and "point" keys to
    // look like an entity.
    switch (random() % (depth > 2 ? 9 : 11)) {
        case 0:
            return nullptr;
        case 1:
            return random() % 2 == 0;
        case 2:
            // Subtracting 2^31 from the 32-bit draw gives signed integers in [-2^31, 2^31).
            return std::int64_t(random()) - std::int64_t(1u << 31);
        case 3:
            return std::numeric_limits<std::uint64_t>::max();
        case 4:
            return std::numeric_limits<double>::infinity();
        case 5:
            return std::numeric_limits<double>::quiet_NaN();
        case 6:
            return double(random()) / 7.0;
        case 7:
            return "line";
        case 8:
            return Json::array();
        case 9:
            return Json::array({randomValue(random, depth + 1), randomValue(random, depth + 1)});
        default:
            return Json::object(
                {{"kind", randomValue(random, depth + 1)}, {"point", randomValue(random, depth + 1)}});
    }
}

// Replaces, removes or duplicates one node somewhere in the tree.
void mutate(Json& node, std::mt19937& random) {
    // Descends into a non-empty array or object three times in four. Empty containers, scalars and
    // the remaining quarter are replaced outright.
    if ((node.is_array() || node.is_object()) && !node.empty() && random() % 4 != 0) {
        auto it = node.begin();
        std::advance(it, random() % node.size());
        if (random() % 6 == 0) {
            if (node.is_array()) {
                // Array erase takes an array iterator, so the position is rebuilt from the offset
                // of `it`; objects are erased by key.
                node.erase(node.begin() + (it - node.begin()));
            } else {
                node.erase(it.key());
            }
            return;
        }
        // Duplication applies only to arrays, for example a third point or an extra outline loop
        // appended after the existing ones.
        if (random() % 8 == 0 && node.is_array()) {
            node.push_back(*it);
            return;
        }
        mutate(*it, random);
        return;
    }
    node = randomValue(random, 0);
}

// The seed is every text row's JSON plus one distance record with a line and a two-loop plane, so
// entity and outline paths are mutated too.
TEST(MeasurementJson, RandomMutationsNeverThrow) {
    Json valid = Json::array();
    for (const TextRow& row : textRows()) {
        valid.push_back(row.measurement.toJson());
    }
    Measurement::Extras entityExtras = kinds(EntityKind::line, EntityKind::plane, 30);
    entityExtras.entities =
        std::array<MeasureEntity, 2>{MeasureEntity::line({1, 0, 0}, {0, 0, 0}, {4, 0, 0}), squarePlane(3, 2)};
    valid.push_back(Measurement(MeasureTool::distance, {{0, 0, 0}, {0, 0, 0}}, entityExtras).toJson());

    std::mt19937 random(2024);
    int kept = 0;
    for (int round = 0; round < 3000; ++round) {
        Json mutated = valid;
        // Each round applies one to four mutations to a fresh copy; seed 2024 makes the rounds
        // repeatable.
        const int steps = 1 + int(random() % 4);
        for (int step = 0; step < steps; ++step) {
            mutate(mutated, random);
        }
        // Also through text, where NaN becomes null and bytes may be cut off.
        std::string text = mutated.dump();
        // One time in three the text is cut to a random shorter length. The random() % size()
        // bound leaves at least one byte off.
        if (random() % 3 == 0 && !text.empty()) {
            text.resize(random() % text.size());
        }
        // With allow_exceptions false, unparseable text yields a discarded value instead of
        // throwing, and that value is fed to fromJson like any other.
        const Json reparsed = Json::parse(text, nullptr, false);
        for (const Json* candidate : std::initializer_list<const Json*>{&mutated, &reparsed}) {
            // A mutation may replace the top-level array itself, so a non-array candidate is
            // passed to fromJson whole.
            if (!candidate->is_array()) {
                ASSERT_NO_THROW(Measurement::fromJson(*candidate));
                continue;
            }
            for (const Json& element : *candidate) {
                std::optional<Measurement> read;
                ASSERT_NO_THROW(read = Measurement::fromJson(element)) << element.dump();
                if (read) {
                    ++kept;
                    // Whatever is accepted is finite and survives its own round trip.
                    ASSERT_TRUE(read->isFinite()) << element.dump();
                    std::string written;
                    ASSERT_NO_THROW(written = read->toJson().dump()) << element.dump();
                    ASSERT_EQ(Measurement::fromJson(Json::parse(written)), read) << element.dump();
                }
            }
        }
    }
    // Guards against mutations so heavy that nearly every record is rejected, which would leave
    // the accepted-record checks untested.
    EXPECT_GT(kept, 1000);  // the loop really exercised accepted records too
}

}  // namespace
