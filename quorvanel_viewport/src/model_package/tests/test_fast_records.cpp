// The fast reading of object lines against the record reader: for every line the fast reading
// takes, the record reader takes it too and makes the same object (with and without a grouping layer
// and a name attribute); every other line goes to the record reader, which alone decides its error
// text. Lines are damaged at random and given values of every odd kind, and each is parsed where it
// lies, followed by unrelated bytes.
#include <gtest/gtest.h>
#include <json_input/fast_json.h>
#include <json_input_testing/member_edit.h>
#include <model_package/model_package.h>

#include <QTemporaryDir>
#include <random>
#include <string>

#include "object_record.h"
#include "package_fixture.h"

namespace qv::detail {
namespace {

using kv::json::testing::with_member_value;

const char* const kBaseLines[] = {
    R"({"render_id":1,"object_id":"5e5532fb-eea2-43f8-8bc9-42ee9086c171","source_id":"b9b501d1-d854-4b71-8002-1590ff0b4dc3","name":"FR40 İskele","layer":2,"color":[170,120,90,255],"visible":true,"geometry":"brep","mesh":{"source":"object","complete":true,"vertex_count":388,"triangle_count":772,"deflection_mm":0.5},"bounds_mm":{"min":[27994.00634765625,1.9999940413981676,14.000000432133675],"max":[28005.999755859375,14090.36922454834,22799.999237060547]},"extent_mm":[11.993408203125,14088.369230506942,22785.999236628413],"user_strings":{"Blok":"B12","Posta":"FR40","Profil":" T 300x12 ","Malzeme":"AH36"}})"
    "\n",
    R"( {"user_strings":{},"geometry":"point","visible":false,"name":"","source_id":"s","object_id":"o","render_id":-2147483648,"instance_name":"Örnek \"1\"","layer":-7,"mesh":{"triangle_count":-1,"coarsened":true,"deflection_mm":null,"extra":[1,{"x":null}]},"bounds_mm":{"min":[1,2,3,4],"max":[0,0,0]},"extent_mm":[],"unknown":{"deep":[[[]]]}} )"
    "\r\n",
};

const char* const kOddValues[] = {
    "null",
    "-0",
    "0",
    "1",
    "-1",
    "2147483647",
    "2147483648",
    "-2147483649",
    "9223372036854775807",
    "9223372036854775808",
    "18446744073709551616",
    "1.0",
    "1e2",
    "-0.0",
    "1e400",
    "1e-400",
    "0.30000000000000004",
    "true",
    "false",
    R"("")",
    R"("  ")",
    R"("x")",
    R"("\u00e9\n\t\"\\\/")",
    R"("\ud83d\ude00")",
    R"("\ud800")",
    "\"\x01\"",
    "[]",
    "{}",
    "[1,2,3]",
    "[1,2]",
    "[1,\"a\",3]",
    R"({"min":[1,2,3],"max":[4,5,6]})",
    R"({"min":[1,2,3]})",
    R"({"min":null,"max":[1,2,3]})",
    R"({"a":"b","a":"c"})",
    R"({"a":"b","c":1})",
    R"({"Blok":"  "})",
    R"({"source":1})",
    R"({"coarsened":null,"triangle_count":null})",
    "[[[[[[[[[[]]]]]]]]]]",
};

const char* const kKeys[] = {"render_id",     "object_id", "source_id", "name",
                             "instance_name", "layer",     "visible",   "geometry",
                             "mesh",          "bounds_mm", "extent_mm", "user_strings",
                             "other",         "Blok",      "min",       "triangle_count"};

TEST(FastRecords, EveryLineTheFastReadingTakesReadsTheSameThroughTheRecordReader) {
    std::mt19937_64 rng(6104);
    const std::string deepMember =
        std::string(kv::json::kMaxNestingDepth, '[') + std::string(kv::json::kMaxNestingDepth, ']');
    const std::string deepestMember =
        std::string(kv::json::kMaxNestingDepth - 1, '[') + std::string(kv::json::kMaxNestingDepth - 1, ']');
    int taken = 0;
    int refused = 0;
    for (int iteration = 0; iteration < 20000; ++iteration) {
        std::string line = kBaseLines[rng() % std::size(kBaseLines)];
        switch (rng() % 4) {
            case 0:
                break;
            case 1:
                line = with_member_value(line, kKeys[rng() % std::size(kKeys)],
                                         kOddValues[rng() % std::size(kOddValues)]);
                break;
            case 2: {  // a member given twice
                const std::string key = kKeys[rng() % std::size(kKeys)];
                line.insert(line.rfind('}'), ",\"" + key + "\":" + kOddValues[rng() % std::size(kOddValues)]);
                break;
            }
            default:
                for (int e = 0; e < 1 + static_cast<int>(rng() % 3); ++e) {
                    const size_t at = rng() % line.size();
                    if (rng() % 2)
                        line[at] = static_cast<char>(rng());
                    else
                        line.erase(at, 1);
                }
        }
        if (rng() % 50 == 0)
            line = with_member_value(line, "other", (rng() % 2) ? deepMember : deepestMember);
        if (rng() % 40 == 0)
            line = "\xEF\xBB\xBF" + line;  // a byte-order mark, which the record reader skips

        std::string block = line;
        for (size_t i = 0; i < kv::json::kFastPadding + 8; ++i) block.push_back(static_cast<char>(rng()));
        const std::string_view where(block.data(), line.size());

        const bool grouped = rng() % 3 == 0;
        const std::optional<int> groupLayer = (rng() % 2) ? std::optional<int>(5) : std::nullopt;
        const std::optional<QString> attribute =
            (rng() % 2) ? std::optional<QString>(QStringLiteral("Profil")) : std::nullopt;

        std::optional<ModelObject> expected;
        std::string expectedError;
        try {
            expected = parseObjectRecordWithRecordReader(line, grouped, groupLayer, attribute);
        } catch (const std::exception& e) {
            expectedError = e.what();
        }
        std::optional<ModelObject> got;
        std::string gotError;
        try {
            got = parsePaddedObjectRecord(where, grouped, groupLayer, attribute);
        } catch (const std::exception& e) {
            gotError = e.what();
        }
        ASSERT_EQ(got.has_value(), expected.has_value())
            << gotError << " / " << expectedError << ": " << line;
        if (expected) {
            ASSERT_EQ(*got, *expected) << line;
            ++taken;
        } else {
            ASSERT_EQ(gotError, expectedError) << line;
            ++refused;
        }
    }
    EXPECT_GT(taken, 3000);
    EXPECT_GT(refused, 3000);
}

}  // namespace
// An index that gives the last object an empty line at the very end of the file: the record reader's
// error for empty input, through a look-up and through the sequence, both reading from a block that
// holds no bytes yet.
TEST(FastRecords, AnEmptyLineAtTheEndOfTheFileIsAnError) {
    using namespace qv::testing;
    FixturePackage fixture;
    fixture.objects = {{"a", std::nullopt, true, true, {}, {}, {}, {}},
                       {"b", std::nullopt, true, true, {}, {}, {}, {}}};
    PackageFiles files = buildPackageFiles(fixture);
    putU64(files.index, 16 + 32 * 1, files.objects.size());
    QTemporaryDir dir;
    writePackageFiles(dir.path(), files);
    const auto package = ModelPackage::load(dir.path());
    try {
        package->objectAt(1);
        ADD_FAILURE() << "read";
    } catch (const PackageFormatError& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("objects.jsonl içindeki 1. nesne okunamadı: ")))
            << error.message().toStdString();
    }
    // (Object 0's line now runs on to the end offset, over both lines.)
    auto sequence = package->objects();
    auto it = sequence.begin();
    ++it;
    EXPECT_THROW(*it, PackageFormatError);
}

}  // namespace qv::detail
