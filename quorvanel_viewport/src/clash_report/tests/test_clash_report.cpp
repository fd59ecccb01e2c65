// The clash report readers: values read from the clash program's layout, the failure messages of both
// readers, the order in which faults are reported, and loading a report file.
#include <clash_report/clash_report.h>
#include <clash_report/number_text.h>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

namespace qv {
namespace {

using Json = nlohmann::ordered_json;

// A one-package report in the clash program's own layout: two rules, a penetration without shape and
// a clearance clash, every counter set.
const char* const kPackageReport = R"({
  "format": 1,
  "model_id": "0f5e3c1a-9b7d-4e2f-8a6c-1d2e3f4a5b6c",
  "contact_tolerance_mm": 1.0,
  "mesh_deviation_mm": 0.0,
  "rules": [
    {
      "a": "Tekne",
      "b": "Boru::Balast",
      "clearance_mm": 25.0
    },
    {
      "a": "Tekne",
      "b": "Donatım",
      "clearance_mm": 25.0
    }
  ],
  "clashes": [
    {
      "rule": 0,
      "kind": "penetration",
      "first": "00000000-0000-4000-8000-000000000001",
      "second": "00000000-0000-4000-8000-000000000002",
      "distance_mm": 0.0,
      "exact": false,
      "point_first_mm": [
        0.0,
        0.0,
        0.0
      ],
      "point_second_mm": [
        10.0,
        20.0,
        -4.0
      ],
      "shape": "crossing"
    },
    {
      "rule": 1,
      "kind": "clearance",
      "first": "00000000-0000-4000-8000-000000000003",
      "second": "00000000-0000-4000-8000-000000000004",
      "distance_mm": 12.34,
      "exact": true,
      "point_first_mm": [
        1e16,
        -0.0,
        1.5e-7
      ],
      "point_second_mm": [
        1.0,
        2.0,
        3.0
      ]
    }
  ],
  "summary": {
    "analysed_objects": 120,
    "hidden_objects": 2,
    "objects_without_mesh": 3,
    "approximate_objects": 0,
    "incomplete_objects": 1,
    "candidate_pairs": 18446744073709551615,
    "contact_pairs": 4,
    "exact_checks": 0,
    "mesh_penetrations_rejected": 0,
    "penetrations": 1,
    "clearance_violations": 1
  }
})";

// Builds a summary holding all eleven counters the readers require, each set to 0, so a report
// built on it yields no warnings, and a row can break it by erasing or retyping one counter.
Json summaryJson() {
    Json s;
    for (const char* key :
         {"analysed_objects", "hidden_objects", "objects_without_mesh", "approximate_objects",
          "incomplete_objects", "candidate_pairs", "contact_pairs", "exact_checks",
          "mesh_penetrations_rejected", "penetrations", "clearance_violations"}) {
        // The alias is ordered_json, so the keys are dumped in this insertion order;
        // TextLevelFaults finds "\"candidate_pairs\":0" in the compact dump by exactly that text.
        s[key] = 0;
    }
    return s;
}

// One penetration clash without a "shape" key; the default rule 0 is the only valid index in
// packageJson, which has one rule, and a caller passes another index (7) to point at a rule that
// does not exist.
Json clashJson(int rule = 0) {
    return Json{{"rule", rule},
                {"kind", "penetration"},
                {"first", "00000000-0000-4000-8000-000000000001"},
                {"second", "00000000-0000-4000-8000-000000000002"},
                {"distance_mm", 0.0},
                {"exact", false},
                {"point_first_mm", {1.0, 2.0, 3.0}},
                {"point_second_mm", {4.0, 5.0, 6.0}}};
}

// Small valid reports of both kinds, each with one clash, that the rows below break in one place.
Json packageJson() {
    // Exactly one rule, so only rule index 0 is valid; "format" is the first key and "rule":0
    // occurs once in the compact dump, which the text replacements in TextLevelFaults depend on.
    return Json{{"format", 1},
                {"model_id", "0f5e3c1a-9b7d-4e2f-8a6c-1d2e3f4a5b6c"},
                {"contact_tolerance_mm", 1.0},
                {"mesh_deviation_mm", 0.0},
                {"rules", {{{"a", "Tekne"}, {"b", "Boru"}, {"clearance_mm", 0.0}}}},
                {"clashes", {clashJson()}},
                {"summary", summaryJson()}};
}

// Has no "rules" and no layer keys: the rows show the cross reader does not check clash rule
// indexes, and absent layer lists read as empty.
Json crossJson() {
    return Json{{"format", 1},
                {"first_model", "0f5e3c1a-9b7d-4e2f-8a6c-1d2e3f4a5b6c"},
                {"second_model", "7a6b5c4d-3e2f-4a1b-9c8d-7e6f5a4b3c2d"},
                {"contact_tolerance_mm", 1.0},
                {"clearance_mm", 0.0},
                {"clashes", {clashJson()}},
                {"summary", summaryJson()}};
}

// The message of a parse, or "ok".
template <typename Report>
std::string outcome(const std::string& text) {
    // Only ClashFormatError is caught, so any other exception escapes and fails the test, and "ok"
    // means the text parsed without a fault.
    try {
        Report::parse(text);
        return "ok";
    } catch (const ClashFormatError& error) {
        return error.message().toStdString();
    }
}

// Reads the full sample report and checks each kept value, including the two clashes and the
// summary.
TEST(ClashReportParse, ReadsTheClashProgramLayout) {
    const ClashReport report = ClashReport::parse(kPackageReport);
    EXPECT_EQ(report.modelId(), QStringLiteral("0f5e3c1a-9b7d-4e2f-8a6c-1d2e3f4a5b6c"));
    // The expected rules are built from their clearances alone, 25.0 each.
    EXPECT_EQ(report.rules(), (std::vector<ClashRule>{{25.0}, {25.0}}));
    ASSERT_EQ(report.clashes().size(), 2u);

    const Clash& pen = report.clashes()[0];
    EXPECT_EQ(pen.rule, 0);
    EXPECT_TRUE(pen.penetration);
    EXPECT_EQ(pen.first, QStringLiteral("00000000-0000-4000-8000-000000000001"));
    EXPECT_EQ(pen.second, QStringLiteral("00000000-0000-4000-8000-000000000002"));
    EXPECT_EQ(pen.distanceMm, 0.0);
    EXPECT_FALSE(pen.exact);
    EXPECT_EQ(pen.shape, ClashShape::crossing);
    // The centre is the midpoint of (0, 0, 0) and (10, 20, -4), which gives (5, 10, -2).
    EXPECT_EQ(pen.centerMm(), (Vec3{5.0, 10.0, -2.0}));

    const Clash& gap = report.clashes()[1];
    EXPECT_EQ(gap.rule, 1);
    EXPECT_FALSE(gap.penetration);
    // Compared exactly, so the reader must give the same double that 12.34 denotes.
    EXPECT_EQ(gap.distanceMm, 12.34);
    EXPECT_TRUE(gap.exact);
    EXPECT_EQ(gap.shape, ClashShape::other);  // no "shape" key
    // -0.0 == 0.0 holds, so this comparison alone cannot tell whether the sign was kept.
    EXPECT_EQ(gap.pointFirstMm, (Vec3{1e16, -0.0, 1.5e-7}));
    // Proves the negative zero read from the text keeps its sign bit.
    EXPECT_TRUE(std::signbit(gap.pointFirstMm[1]));

    const ClashSummary& s = report.summary();
    // The seven values line up with the report's analysed (120), hidden (2), without-mesh (3),
    // approximate (0), incomplete (1), penetration (1) and clearance (1) counters;
    // candidate_pairs, 2^64−1 in the text, is not among them.
    EXPECT_EQ(s, (ClashSummary{120, 2, 3, 0, 1, 1, 1}));
    // Counters that are not kept may use the clash program's whole unsigned range.
    EXPECT_EQ(s.warnings(),
              (QStringList{QStringLiteral("3 nesne meshi olmadığı için çakışma analizine girmedi."),
                           QStringLiteral("1 nesnenin meshi eksik; eksik yüzlerdeki çakışmalar görülmez."),
                           QStringLiteral("2 gizli nesne analize girmedi.")}));
}

// Shape texts match case-sensitively and anything that is not a known text, null and the number 7
// included, gives other rather than a format error.
TEST(ClashReportParse, ShapeTextsAndEmptyLists) {
    const std::pair<Json, ClashShape> shapes[] = {
        {"end", ClashShape::end},     {"crossing", ClashShape::crossing},
        {"small", ClashShape::small}, {"END", ClashShape::other},
        {"", ClashShape::other},      {nullptr, ClashShape::other},
        {7, ClashShape::other},
    };
    for (const auto& [shape, expected] : shapes) {
        SCOPED_TRACE(shape.dump());
        Json report = packageJson();
        // Only the "shape" key of the single clash changes per row, so any other outcome would
        // come from the shape alone.
        report["clashes"][0]["shape"] = shape;
        EXPECT_EQ(ClashReport::parse(report.dump()).clashes().at(0).shape, expected);
    }

    // Empty rule and clash lists are accepted, and an all-zero summary gives no warning.
    Json empty = packageJson();
    empty["rules"] = Json::array();
    empty["clashes"] = Json::array();
    const ClashReport report = ClashReport::parse(empty.dump());
    EXPECT_TRUE(report.rules().empty());
    EXPECT_TRUE(report.clashes().empty());
    EXPECT_TRUE(report.summary().warnings().isEmpty());
}

// A cross report keeps its clearance and layer lists as given and does not check clash rule
// indexes against any rules.
TEST(ClashReportParse, CrossReportValues) {
    Json json = crossJson();
    json["clearance_mm"] = 12.5;
    // The repeated layer stays twice in the result.
    json["first_layers"] = {"Boru", "Boru"};
    json["second_layers"] = nullptr;  // null: not limited
    json["clashes"][0]["rule"] = 5;   // not checked between models
    const CrossClashReport report = CrossClashReport::parse(json.dump());
    EXPECT_EQ(report.firstModel(), QStringLiteral("0f5e3c1a-9b7d-4e2f-8a6c-1d2e3f4a5b6c"));
    EXPECT_EQ(report.secondModel(), QStringLiteral("7a6b5c4d-3e2f-4a1b-9c8d-7e6f5a4b3c2d"));
    EXPECT_EQ(report.clearanceMm(), 12.5);
    EXPECT_EQ(report.firstLayers(), (QStringList{QStringLiteral("Boru"), QStringLiteral("Boru")}));
    EXPECT_TRUE(report.secondLayers().isEmpty());
    ASSERT_EQ(report.clashes().size(), 1u);
    EXPECT_EQ(report.clashes()[0].rule, 5);

    // Missing layer keys give empty lists, the same as null.
    json.erase("first_layers");
    json.erase("second_layers");
    const CrossClashReport unlimited = CrossClashReport::parse(json.dump());
    EXPECT_TRUE(unlimited.firstLayers().isEmpty());
    EXPECT_TRUE(unlimited.secondLayers().isEmpty());
}

// One row per failure kind; each row breaks the small valid report of both kinds in the same way and
// names the message each reader gives.
TEST(ClashReportParse, FailureTableThroughBothReaders) {
    // A row either breaks both valid reports through breakIt, or gives the raw text to feed to
    // both readers unchanged.
    struct Row {
        const char* name;
        std::function<void(Json&)> breakIt;  // applied to both reports; null: the text below is used
        const char* text;
        std::string packageMessage;
        std::string crossMessage;
    };
    // The package reader's messages name the file "clashes.json" and the cross reader's say
    // "çakışma raporu"; format and JSON-syntax messages are the same for both, and the rule index
    // check only fails the package reader. A missing format prints as null, and the text "1"
    // prints as 1.
    const Row rows[] = {
        {"top level not an object", nullptr, "[1, 2]", "clashes.json bir nesne değil",
         "çakışma raporu bir nesne değil"},
        {"format 2", [](Json& j) { j["format"] = 2; }, nullptr, "Desteklenmeyen çakışma raporu biçimi: 2",
         "Desteklenmeyen çakışma raporu biçimi: 2"},
        {"format missing", [](Json& j) { j.erase("format"); }, nullptr,
         "Desteklenmeyen çakışma raporu biçimi: null", "Desteklenmeyen çakışma raporu biçimi: null"},
        {"format as a text", [](Json& j) { j["format"] = "1"; }, nullptr,
         "Desteklenmeyen çakışma raporu biçimi: 1", "Desteklenmeyen çakışma raporu biçimi: 1"},
        {"unknown clash kind", [](Json& j) { j["clashes"][0]["kind"] = "scrape"; }, nullptr,
         "clashes.json: bilinmeyen çakışma türü: scrape", "clashes.json: bilinmeyen çakışma türü: scrape"},
        {"point list of two",
         [](Json& j) {
             // A point with the wrong length gets its own message naming the key but not the clash
             // index, unlike type faults, which give the full path.
             j["clashes"][0]["point_second_mm"] = {1, 2};
         },
         nullptr, "clashes.json: point_second_mm üç değer içermeli",
         "clashes.json: point_second_mm üç değer içermeli"},
        {"rule index 1 of one rule", [](Json& j) { j["clashes"][0]["rule"] = 1; }, nullptr,
         "clashes.json: çakışma var olmayan bir kurala işaret ediyor", "ok"},
        {"distance as a text", [](Json& j) { j["clashes"][0]["distance_mm"] = "0"; }, nullptr,
         "clashes.json beklenen yapıda değil: clashes[0].distance_mm: sayı bekleniyordu",
         "çakışma raporu beklenen yapıda değil: clashes[0].distance_mm: sayı bekleniyordu"},
        // Not JSON: the JSON reader's own message with the offset where it stopped.
        {"not JSON", nullptr, "{\"format\": 1,", "Missing a name for object member. (offset 13)",
         "Missing a name for object member. (offset 13)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A null text becomes "" so both strings start equal; rows with breakIt overwrite them
        // below.
        std::string packageText = row.text ? row.text : "";
        std::string crossText = packageText;
        // breakIt is applied to separate copies of each report, so one row breaks both readers'
        // input in the same way.
        if (row.breakIt) {
            Json package = packageJson();
            Json cross = crossJson();
            row.breakIt(package);
            row.breakIt(cross);
            // Indented dumps give the readers multi-line text, unlike the compact dumps used in
            // the later tests.
            packageText = package.dump(2);
            crossText = cross.dump(2);
        }
        EXPECT_EQ(outcome<ClashReport>(packageText), row.packageMessage);
        EXPECT_EQ(outcome<CrossClashReport>(crossText), row.crossMessage);
    }
}

// Structure faults of a one-package report: the description names the key path and what was expected.
TEST(ClashReportParse, StructureFaultsNameThePathAndTheExpectedValue) {
    // Each row breaks a copy of packageJson; the expected text is "clashes.json beklenen yapıda
    // değil: " followed by the description, except for the sentinel "rule".
    struct Row {
        const char* name;
        std::function<void(Json&)> breakIt;
        // The sentinel "rule" stands for the whole message of a clash pointing at a rule that does
        // not exist, which carries no path.
        const char* description;  // after "clashes.json beklenen yapıda değil: "; "rule" for the rule message
    };
    // A rule index of 0.0 fails as not an integer even though its value is whole, while a format
    // of 1.0 counts as 1; -1 is a valid integer and so fails later, as a missing rule. A
    // hidden-objects count of 2^63, one past the largest signed 64-bit value, is too big, while
    // the unkept candidate_pairs takes 2^64−1.
    const Row rows[] = {
        {"rules missing", [](Json& j) { j.erase("rules"); }, "rules: liste bekleniyordu"},
        {"rules an object", [](Json& j) { j["rules"] = Json::object(); }, "rules: liste bekleniyordu"},
        {"rule not an object", [](Json& j) { j["rules"].push_back(3); }, "rules[1]: nesne bekleniyordu"},
        {"rule side a missing", [](Json& j) { j["rules"][0].erase("a"); }, "rules[0].a: metin bekleniyordu"},
        {"rule side b a number", [](Json& j) { j["rules"][0]["b"] = 2; }, "rules[0].b: metin bekleniyordu"},
        {"rule clearance null", [](Json& j) { j["rules"][0]["clearance_mm"] = nullptr; },
         "rules[0].clearance_mm: sayı bekleniyordu"},
        {"clashes missing", [](Json& j) { j.erase("clashes"); }, "clashes: liste bekleniyordu"},
        {"clash not an object", [](Json& j) { j["clashes"].push_back("x"); },
         "clashes[1]: nesne bekleniyordu"},
        {"kind missing", [](Json& j) { j["clashes"][0].erase("kind"); },
         "clashes[0].kind: metin bekleniyordu"},
        {"kind a number", [](Json& j) { j["clashes"][0]["kind"] = 0; },
         "clashes[0].kind: metin bekleniyordu"},
        {"rule 3.0", [](Json& j) { j["clashes"][0]["rule"] = 0.0; },
         "clashes[0].rule: tam sayı bekleniyordu"},
        {"rule -1", [](Json& j) { j["clashes"][0]["rule"] = -1; }, "rule"},
        {"first missing", [](Json& j) { j["clashes"][0].erase("first"); },
         "clashes[0].first: metin bekleniyordu"},
        {"second null", [](Json& j) { j["clashes"][0]["second"] = nullptr; },
         "clashes[0].second: metin bekleniyordu"},
        {"exact a number", [](Json& j) { j["clashes"][0]["exact"] = 0; },
         "clashes[0].exact: mantıksal değer bekleniyordu"},
        {"point an object", [](Json& j) { j["clashes"][0]["point_first_mm"] = Json::object(); },
         "clashes[0].point_first_mm: liste bekleniyordu"},
        {"null inside a point",
         [](Json& j) {
             // A null as the third coordinate gives a type fault at [2]; the list length is right,
             // so the three-value message does not apply.
             j["clashes"][0]["point_second_mm"] = {1, 2, nullptr};
         },
         "clashes[0].point_second_mm[2]: sayı bekleniyordu"},
        {"list inside a point",
         [](Json& j) { j["clashes"][0]["point_first_mm"] = Json::parse("[[1], 2, 3]"); },
         "clashes[0].point_first_mm[0]: sayı bekleniyordu"},
        {"second clash faulty",
         [](Json& j) {
             // The appended copy is valid until its distance becomes true, so the reported path
             // carries index 1.
             j["clashes"].push_back(clashJson());
             j["clashes"][1]["distance_mm"] = true;
         },
         "clashes[1].distance_mm: sayı bekleniyordu"},
        {"model id a number", [](Json& j) { j["model_id"] = 5; }, "model_id: metin bekleniyordu"},
        {"contact tolerance missing", [](Json& j) { j.erase("contact_tolerance_mm"); },
         "contact_tolerance_mm: sayı bekleniyordu"},
        {"summary a list", [](Json& j) { j["summary"] = Json::array(); }, "summary: nesne bekleniyordu"},
        {"contact pairs 2.5 (checked, not kept)", [](Json& j) { j["summary"]["contact_pairs"] = 2.5; },
         "summary.contact_pairs: tam sayı bekleniyordu"},
        {"counter missing", [](Json& j) { j["summary"].erase("clearance_violations"); },
         "summary.clearance_violations: tam sayı bekleniyordu"},
        {"kept counter beyond signed 64 bits",
         [](Json& j) { j["summary"]["hidden_objects"] = std::uint64_t(9223372036854775808u); },
         "summary.hidden_objects: tam sayı çok büyük"},
    };
    // Each row gets a fresh packageJson, so the rows never affect one another.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Json json = packageJson();
        row.breakIt(json);
        // Turns the sentinel into the rule-index message; every other description is appended to
        // the structure prefix.
        const std::string expected =
            std::string(row.description) == "rule"
                ? std::string("clashes.json: çakışma var olmayan bir kurala işaret ediyor")
                : std::string("clashes.json beklenen yapıda değil: ") + row.description;
        // Only the package reader is checked here; the cross reader's structure faults have their
        // own test below.
        EXPECT_EQ(outcome<ClashReport>(json.dump(2)), expected);
    }
}

// Faults that only the text can show: integers beyond 64 bits, deep nesting, key order, repeated keys.
TEST(ClashReportParse, TextLevelFaults) {
    // A compact dump has no spaces, so the search texts below such as "\"format\":1" match it
    // literally.
    const std::string base = packageJson().dump();
    // Replaces the first match only; the EXPECT_NE names a search text that is not in the base so
    // the row's failure is explained.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = base;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct Row {
        const char* name;
        std::string text;
        std::string message;
    };
    // 200000 opening brackets; some rows close them with as many ']' and some leave them open.
    const std::string deep(200000, '[');
    // A rule index beyond 64 bits in either direction reads as a missing rule, while a counter
    // beyond 64 bits is too big. Deep nesting under an unknown key is accepted, and for a repeated
    // key the last value counts. A number below the smallest double reads as zero, and one above
    // the largest fails at the offset where the number starts.
    const Row rows[] = {
        {"counter one past 64 bits",
         replaced("\"candidate_pairs\":0", "\"candidate_pairs\":18446744073709551616"),
         "clashes.json beklenen yapıda değil: summary.candidate_pairs: tam sayı çok büyük"},
        {"rule index beyond 64 bits", replaced("\"rule\":0", "\"rule\":99999999999999999999"),
         "clashes.json: çakışma var olmayan bir kurala işaret ediyor"},
        {"rule index far below", replaced("\"rule\":0", "\"rule\":-99999999999999999999"),
         "clashes.json: çakışma var olmayan bir kurala işaret ediyor"},
        {"format 1.0 is 1", replaced("\"format\":1", "\"format\":1.0"), "ok"},
        {"format 1.5", replaced("\"format\":1", "\"format\":1.5"),
         "Desteklenmeyen çakışma raporu biçimi: 1.5"},
        {"format an object", replaced("\"format\":1", "\"format\":{\"v\":1}"),
         "Desteklenmeyen çakışma raporu biçimi: {…}"},
        {"deep nesting under an unknown key",
         replaced("\"mesh_deviation_mm\":0.0", "\"extra\":" + deep + std::string(200000, ']')), "ok"},
        {"deep nesting as the top level", deep + std::string(200000, ']'), "clashes.json bir nesne değil"},
        {"deep nesting inside a clash",
         replaced("\"exact\":false", "\"exact\":" + deep + std::string(200000, ']')),
         "clashes.json beklenen yapıda değil: clashes[0].exact: mantıksal değer bekleniyordu"},
        {"repeated key: the last one counts", replaced("\"format\":1", "\"format\":2,\"format\":1"), "ok"},
        {"a number below the smallest double reads as zero",
         replaced("\"mesh_deviation_mm\":0.0", "\"mesh_deviation_mm\":1e-400"), "ok"},
        {"repeated key: the last one fails", replaced("\"format\":1", "\"format\":1,\"format\":3"),
         "Desteklenmeyen çakışma raporu biçimi: 3"},
        // Faults of the JSON text itself: the reader's own message, wherever they are.
        {"invalid UTF-8 in a text", replaced("Tekne", "Tek\xff"),
         "Invalid encoding in string. (offset " + std::to_string(base.find("Tekne") + 3) + ")"},
        {"text after the object", base + " {}",
         "The document root must not be followed by other values. (offset " +
             std::to_string(base.size() + 1) + ")"},
        {"text after a NUL byte", base + std::string(1, '\0') + "{}",
         "The document root must not be followed by other values. (offset " + std::to_string(base.size()) +
             ")"},
        {"NUL inside a text", replaced("Tekne", std::string("Tek\0ne", 6)),
         "Missing a closing quotation mark in string. (offset " + std::to_string(base.find("Tekne") + 3) +
             ")"},
        {"unclosed deep nesting under an unknown key",
         replaced("\"mesh_deviation_mm\":0.0", "\"extra\":" + deep),
         "Invalid value. (offset " +
             std::to_string(base.find("\"mesh_deviation_mm\"") + std::string("\"extra\":").size() +
                            deep.size()) +
             ")"},
        {"a number beyond the largest double",
         replaced("\"mesh_deviation_mm\":0.0", "\"mesh_deviation_mm\":1e400"),
         "Number too big to be stored in double. (offset " +
             std::to_string(base.find("\"mesh_deviation_mm\"") +
                            std::string("\"mesh_deviation_mm\":").size()) +
             ")"},
        {"a syntax fault after a structure fault", replaced("\"format\":1", "\"format\":2") + ",",
         "The document root must not be followed by other values. (offset " + std::to_string(base.size()) +
             ")"},
    };
    // Every row goes through the package reader only.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(outcome<ClashReport>(row.text), row.message);
    }

    // The checks keep their order whatever the order of the keys: a "format" written last still wins
    // over a faulty clash before it.
    Json late = packageJson();
    // Erasing and re-adding "format" moves it to the end of the ordered dump, after the faulty
    // clash.
    late.erase("format");
    late["clashes"][0]["kind"] = "x";
    late["format"] = 2;
    EXPECT_EQ(outcome<ClashReport>(late.dump()), "Desteklenmeyen çakışma raporu biçimi: 2");

    // Rules are checked before clashes, and clashes before the rule indexes, wherever they stand.
    Json rulesLast = packageJson();
    // The clash fault is set first, then the rules are moved after the clashes with a bad "b", and
    // still the rule fault is the one reported.
    rulesLast["clashes"][0]["kind"] = "x";
    rulesLast.erase("rules");
    rulesLast["rules"] = {{{"a", "Tekne"}, {"b", 5}, {"clearance_mm", 0.0}}};
    EXPECT_EQ(outcome<ClashReport>(rulesLast.dump()),
              "clashes.json beklenen yapıda değil: rules[0].b: metin bekleniyordu");
    // Clash 1 points at rule 7 and clash 2 has a one-element point; the point message wins, so
    // rule indexes are checked only once all clashes have been read.
    Json ruleAndPoint = packageJson();
    ruleAndPoint["clashes"].push_back(clashJson(7));
    ruleAndPoint["clashes"].push_back(clashJson());
    ruleAndPoint["clashes"][2]["point_first_mm"] = {1};
    EXPECT_EQ(outcome<ClashReport>(ruleAndPoint.dump()), "clashes.json: point_first_mm üç değer içermeli");

    // A fault of a later step loses to one of an earlier step, even when the later one comes first in
    // the text: a bad summary before an unknown kind still gives the kind message.
    Json json = packageJson();
    json["summary"]["penetrations"] = "x";
    json["clashes"][0]["kind"] = "x";
    std::string text = json.dump();
    // Reorders the compact text so that "summary" comes right after the opening brace, ahead of
    // "clashes".
    const auto summaryAt = text.find("\"summary\"");
    // The length size − 1 − summaryAt stops before the closing brace, so the part runs from
    // "summary" to the end of its object.
    const std::string summaryPart = text.substr(summaryAt, text.size() - 1 - summaryAt);
    // The substring from 1 of length summaryAt − 2 drops the opening brace and the comma just
    // before "summary"; wrapping both parts in braces gives a valid object again.
    text = "{" + summaryPart + "," + text.substr(1, summaryAt - 2) + "}";
    ASSERT_LT(text.find("\"summary\""), text.find("\"clashes\""));
    // The summary fault comes first in the text but loses to the unknown kind, which is reported
    // because its step runs earlier.
    EXPECT_EQ(outcome<ClashReport>(text), "clashes.json: bilinmeyen çakışma türü: x");
}

// Damaged reports never crash a reader and never fail with anything but a format error.
TEST(ClashReportParse, RandomlyDamagedTextsFailCleanly) {
    // Starts from the full sample report, which is long enough that 4 deletions of at most 40
    // bytes each can never empty it, so the modulo below never divides by zero.
    const std::string valid = kPackageReport;
    // A fixed seed makes every run damage the texts the same way.
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> byte(0, 255);
    // Characters that change the JSON structure, used in the rounds where round % 3 is 1.
    const char* const structural = "{}[],:\"0-.e";
    int parsed = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = valid;
        // Rounds make 1 to 4 changes, round % 4 + 1, for example 4 in round 3.
        for (int change = 0, changes = 1 + round % 4; change < changes; ++change) {
            const std::size_t at = std::size_t(random()) % text.size();
            // round % 3 chooses the damage: 0 writes a random byte, 1 writes a structural
            // character, and 2 erases up to 40 bytes, but never past the end of the text.
            switch (round % 3) {
                case 0:
                    text[at] = char(byte(random));
                    break;
                case 1:
                    text[at] = structural[std::size_t(byte(random)) % std::strlen(structural)];
                    break;
                default:
                    text.erase(at,
                               std::min<std::size_t>(text.size() - at, 1 + std::size_t(byte(random)) % 40));
            }
        }
        // Both readers get the same damaged text, so parsed can reach 6000 and the check below
        // needs fewer than half of all parses to succeed.
        for (const bool cross : {false, true}) {
            try {
                if (cross) {
                    CrossClashReport::parse(text);
                } else {
                    ClashReport::parse(text);
                }
                ++parsed;
            } catch (const ClashFormatError& error) {
                // A failure must come as ClashFormatError with a message; any other exception
                // escapes and fails the test.
                ASSERT_FALSE(error.message().isEmpty());
            }
        }
    }
    // Some damage leaves a valid report (a digit changed), most does not.
    EXPECT_GT(parsed, 0);
    EXPECT_LT(parsed, 3000);
}

// The cross reader's own keys; the messages use the "çakışma raporu beklenen yapıda değil: "
// prefix instead of the package reader's.
TEST(ClashReportParse, CrossStructureFaults) {
    struct Row {
        const char* name;
        std::function<void(Json&)> breakIt;
        const char* description;
    };
    const Row rows[] = {
        {"first model missing", [](Json& j) { j.erase("first_model"); }, "first_model: metin bekleniyordu"},
        {"second model a list", [](Json& j) { j["second_model"] = Json::array(); },
         "second_model: metin bekleniyordu"},
        {"clearance missing", [](Json& j) { j.erase("clearance_mm"); }, "clearance_mm: sayı bekleniyordu"},
        {"layers a text", [](Json& j) { j["first_layers"] = "Boru"; }, "first_layers: liste bekleniyordu"},
        {"layer not a text",
         [](Json& j) {
             // The second entry is a number, so the path points at [1].
             j["second_layers"] = {"Boru", 3};
         },
         "second_layers[1]: metin bekleniyordu"},
        {"clash rule a real", [](Json& j) { j["clashes"][0]["rule"] = 0.5; },
         "clashes[0].rule: tam sayı bekleniyordu"},
        {"summary missing", [](Json& j) { j.erase("summary"); }, "summary: nesne bekleniyordu"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Json json = crossJson();
        row.breakIt(json);
        EXPECT_EQ(outcome<CrossClashReport>(json.dump(2)),
                  std::string("çakışma raporu beklenen yapıda değil: ") + row.description);
    }
}

// The warning order is fixed, without-mesh before hidden, whatever order the fields are set in.
TEST(ClashReportParse, WarningsInTheirOrder) {
    ClashSummary summary;
    summary.objectsWithoutMesh = 3;
    summary.hiddenObjects = 2;
    EXPECT_EQ(summary.warnings(),
              (QStringList{QStringLiteral("3 nesne meshi olmadığı için çakışma analizine girmedi."),
                           QStringLiteral("2 gizli nesne analize girmedi.")}));
    summary = ClashSummary{};
    summary.approximateObjects = 1;
    // A negative count, like zero, produces no sentence, so only the approximate one remains.
    summary.incompleteObjects = -4;  // not above 0: no sentence
    EXPECT_EQ(summary.warnings(),
              QStringList{QStringLiteral("1 SubD nesnesi yalnızca kaba ağı olduğu için analize girmedi.")});
}

// Two clashes with equal fields compare equal as values, but their handles differ by index; a copy
// of a report shares its clashes while a second parse does not.
TEST(ClashReportParse, HandlesTellTheSameClashFromAnEqualOne) {
    Json json = packageJson();
    json["clashes"].push_back(clashJson());  // two clashes with equal fields
    const std::string text = json.dump();
    const ClashReport report = ClashReport::parse(text);
    const ClashReport copy = report;
    const ClashReport again = ClashReport::parse(text);

    EXPECT_EQ(report.clashes()[0], report.clashes()[1]);
    // The handles differ even though the clashes at index 0 and 1 hold equal values.
    EXPECT_FALSE(report.clash(0) == report.clash(1));
    // A copy's handle equals the original's, and the address check below shows the copy shares the
    // same clash storage.
    EXPECT_TRUE(report.clash(1) == copy.clash(1));
    // Parsing the same text again makes new storage, so the handles differ although the reports
    // compare equal.
    EXPECT_FALSE(report.clash(1) == again.clash(1));
    EXPECT_EQ(report, again);  // equal contents
    EXPECT_EQ(&*copy.clash(1), &report.clashes()[1]);
    EXPECT_EQ(report.clash(1).index(), 1u);

    // A handle keeps its report's clashes alive.
    std::optional<ClashHandle> kept;
    {
        const ClashReport local = ClashReport::parse(text);
        kept = local.clash(0);
    }
    EXPECT_EQ((*kept)->first, QStringLiteral("00000000-0000-4000-8000-000000000001"));
}

// Whole numbers get ".0", exponents keep a sign and two digits (1e+21, 1e-05), and 1e16 is written
// as an exponent while 123456789 is not.
TEST(NumberText, ShortestRoundTripWithPointOnWholeNumbers) {
    const std::pair<double, const char*> rows[] = {
        {0.0, "0.0"},    {-0.0, "-0.0"},  {25.0, "25.0"},
        {2.5, "2.5"},    {12.5, "12.5"},  {0.1, "0.1"},
        {1e21, "1e+21"}, {1e-5, "1e-05"}, {123456789.0, "123456789.0"},
        {1e16, "1e+16"}, {0.3, "0.3"},    {1.0 / 3.0, "0.3333333333333333"},
    };
    // Each text must also come back as the same double through strtod.
    for (const auto& [value, text] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(roundTripNumberText(value), QString::fromLatin1(text));
        // What the clash program's reader (strtod) gives back is the same double.
        EXPECT_EQ(std::strtod(text, nullptr), value);
    }
}

// ---- Loading a file ----------------------------------------------------------------------------

struct Loaded {
    // No report and no error means the file was missing; an error text means it failed.
    std::optional<ClashReport> report;
    QString error;
};

// Turns a thrown ClashReportError into a value, so a test waiting on the task gets the message
// instead of an exception.
QCoro::Task<Loaded> load(QString folder, QString fileName) {
    Loaded loaded;
    try {
        // The file path is built from the folder and the name inside loadIfPresent.
        loaded.report = co_await ClashReport::loadIfPresent(folder, fileName);
    } catch (const ClashReportError& error) {
        loaded.error = error.message();
    }
    co_return loaded;
}

// ASSERT_TRUE in a void function returns early when the file cannot be opened; QFile closes the
// file when it goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Uses an empty temporary folder, so the default file name is not found.
TEST(ClashReportLoad, MissingFileYieldsNoneAtOnce) {
    QTemporaryDir dir;
    // Called with the folder only, relying on the default file name.
    auto task = ClashReport::loadIfPresent(dir.path());
    // Finished without the event loop: nothing was handed to a worker.
    EXPECT_TRUE(task.isReady());
    // Then the same case through load gives no report and no error.
    const Loaded loaded = QCoro::waitFor(load(dir.path(), QStringLiteral("clashes.json")));
    EXPECT_FALSE(loaded.report.has_value());
    EXPECT_TRUE(loaded.error.isEmpty());
}

TEST(ClashReportLoad, ReadsParsesAndReportsFaults) {
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("clashes.json")), kPackageReport);
    // A valid JSON object with an unsupported format, so the failure comes from parsing and not
    // from reading.
    writeFile(dir.filePath(QStringLiteral("clash-test.json")), "{\"format\": 2}");
    // A folder with a .json name cannot be read as a report, and the error must be non-empty.
    QDir(dir.path()).mkdir(QStringLiteral("folder.json"));

    const Loaded good = QCoro::waitFor(load(dir.path(), QStringLiteral("clashes.json")));
    ASSERT_TRUE(good.report.has_value()) << good.error.toStdString();
    // The report loaded from the file must equal one parsed from the same text.
    EXPECT_EQ(*good.report, ClashReport::parse(kPackageReport));

    const Loaded bad = QCoro::waitFor(load(dir.path(), QStringLiteral("clash-test.json")));
    EXPECT_FALSE(bad.report.has_value());
    EXPECT_EQ(bad.error, QStringLiteral("Desteklenmeyen çakışma raporu biçimi: 2"));

    const Loaded unreadable = QCoro::waitFor(load(dir.path(), QStringLiteral("folder.json")));
    EXPECT_FALSE(unreadable.report.has_value());
    EXPECT_FALSE(unreadable.error.isEmpty());
}

// Opening a FIFO for reading blocks until a writer appears, so a pipe, a folder and a link to the
// pipe must each be refused with the "normal bir dosya değil" message before being opened.
TEST(ClashReportLoad, OnlyRegularFilesAreReadAndAPipeIsNotWaitedFor) {
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("clashes.json"));
    // 0600 lets only the owner read and write the pipe.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QDir(dir.path()).mkdir(QStringLiteral("clash-test.json"));
    // The link to the pipe gets the same refusal as the pipe itself.
    QFile::link(pipe, dir.filePath(QStringLiteral("link.json")));
    for (const char* name : {"clashes.json", "clash-test.json", "link.json"}) {
        SCOPED_TRACE(name);
        const Loaded loaded = QCoro::waitFor(load(dir.path(), QString::fromLatin1(name)));
        EXPECT_FALSE(loaded.report.has_value());
        EXPECT_EQ(loaded.error,
                  dir.filePath(QString::fromLatin1(name)) + QStringLiteral(": normal bir dosya değil"));
    }
    // The synchronous reader refuses the pipe too, rather than blocking.
    EXPECT_THROW(readClashReportFile(pipe), ClashReportError);
}

// One byte over the limit is reported as 1025 MB, one more than 1024, so the size is rounded up to
// a whole MB.
TEST(ClashReportLoad, ReportOverOneGibibyteIsRefusedBeforeReading) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clashes.json"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Resizing without writing leaves the file sparse, so it takes no disk space and the size
        // check runs before any read.
        ASSERT_TRUE(file.resize(kMaxClashReportBytes + 1));  // sparse: no disk and no time
    }
    const Loaded loaded = QCoro::waitFor(load(dir.path(), QStringLiteral("clashes.json")));
    EXPECT_FALSE(loaded.report.has_value());
    EXPECT_EQ(loaded.error, QStringLiteral("Çakışma raporu çok büyük (1025 MB)"));
}

}  // namespace
}  // namespace qv
