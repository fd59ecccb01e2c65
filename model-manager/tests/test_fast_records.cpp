// The fast reading of object lines against the record reader: for every line the fast reading takes,
// the record reader takes it too and makes the same object; every other line goes to the record
// reader, which alone decides its error text. Lines are damaged at random and given values of every
// odd kind (null, -0, floats for integers, integers beyond 64 bits, repeated keys, escapes, deep
// nesting), and each is parsed where it lies, followed by unrelated bytes.
#include <gtest/gtest.h>
#include <json_input_testing/member_edit.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "record_fast.h"
#include "record_fields.h"
#include "record_json.h"

namespace kv::model::detail {
namespace {

using kv::json::testing::with_member_value;

bool same(const ManifestObject& a, const ManifestObject& b) {
    const auto same_mesh = [](const std::optional<ManifestMesh>& x, const std::optional<ManifestMesh>& y) {
        if (x.has_value() != y.has_value()) return false;
        if (!x) return true;
        return x->source == y->source && x->complete == y->complete && x->vertex_count == y->vertex_count &&
               x->triangle_count == y->triangle_count && x->deflection_mm == y->deflection_mm &&
               x->coarsened == y->coarsened;
    };
    return a.render_id == b.render_id && a.object_id == b.object_id && a.source_id == b.source_id &&
           a.instance_path == b.instance_path && a.name == b.name && a.instance_name == b.instance_name &&
           a.layer == b.layer && a.color == b.color && a.visible == b.visible && a.geometry == b.geometry &&
           same_mesh(a.mesh, b.mesh) && a.bounds_mm == b.bounds_mm && a.extent_mm == b.extent_mm &&
           a.user_strings == b.user_strings;
}

const char* const kBaseLines[] = {
    R"({"render_id":1,"object_id":"5e5532fb-eea2-43f8-8bc9-42ee9086c171","source_id":"b9b501d1-d854-4b71-8002-1590ff0b4dc3","name":"FR40 İskele","layer":2,"color":[170,120,90,255],"visible":true,"geometry":"brep","mesh":{"source":"object","complete":true,"vertex_count":388,"triangle_count":772,"deflection_mm":0.5},"bounds_mm":{"min":[27994.00634765625,1.9999940413981676,14.000000432133675],"max":[28005.999755859375,14090.36922454834,22799.999237060547]},"extent_mm":[11.993408203125,14088.369230506942,22785.999236628413],"user_strings":{"Blok":"B12","Posta":"FR40","Profil":"T 300x12","Malzeme":"AH36"}})"
    "\n",
    R"( {"user_strings":{},"geometry":"point","visible":false,"color":[0,0,0,0],"name":"","source_id":"B9B501D1D8544B7180021590FF0B4DC3","object_id":"00000000-0000-0000-0000-000000000000","render_id":4294967295,"instance_path":"a/b","instance_name":"Örnek \"1\"","mesh":{"triangle_count":0,"vertex_count":0,"complete":false,"source":"tessellated","coarsened":true,"deflection_mm":null,"extra":[1,{"x":null}]},"unknown":{"deep":[[[]]]}} )"
    "\r\n",
};

// Values put in place of a member's value.
const char* const kOddValues[] = {
    "null", "-0", "0", "1", "-1", "255", "256", "4294967295", "4294967296", "18446744073709551615",
    "18446744073709551616", "-9223372036854775808", "1.0", "1e2", "-0.0", "1e400", "1e-400",
    "0.30000000000000004", "123456789012345678901234567890", "2.2250738585072011e-308", "true", "false",
    R"("")", R"("x")", R"("\u00e9\n\t\"\\\/")", R"("\ud83d\ude00")", R"("\ud800")", R"("\udc00")", "\"\x01\"",
    R"("object")", R"("brep")", R"("other")", R"("5e5532fb-eea2-43f8-8bc9-42ee9086c171")",
    R"("5e5532fbeea243f88bc942ee9086c171")", R"("5e5532fb-eea2-43f8-8bc9-42ee9086c17")", "[]", "{}", "[1,2,3]",
    "[1,2,3,4]", "[0,0,0,255]", "[0.5,1,2]", "[1,2]", R"({"min":[1,2,3],"max":[4,5,6]})",
    R"({"min":[1,2,3]})", R"({"a":"b","a":"c"})", R"({"a":"b","c":1})", R"({"source":"object","complete":true,"vertex_count":1,"triangle_count":1,"coarsened":null})",
    "[[[[[[[[[[]]]]]]]]]]",
};

// Nesting at the shared limit inside a member of the record (the record itself is level 1), and
// one level more.
const std::string kDeepValues[] = {
    std::string(kv::json::kMaxNestingDepth - 1, '[') + std::string(kv::json::kMaxNestingDepth - 1, ']'),
    std::string(kv::json::kMaxNestingDepth, '[') + std::string(kv::json::kMaxNestingDepth, ']'),
};

const char* const kKeys[] = {"render_id",     "object_id", "source_id", "instance_path", "name",
                             "instance_name", "layer",     "color",     "visible",       "geometry",
                             "mesh",          "bounds_mm", "extent_mm", "user_strings",  "other"};

TEST(FastRecords, EveryLineTheFastReadingTakesReadsTheSameThroughTheRecordReader) {
    std::mt19937_64 rng(56);
    kv::json::FastParser parser;
    int taken = 0;
    int left_to_record_reader = 0;
    int refused = 0;
    for (int iteration = 0; iteration < 30000; ++iteration) {
        std::string line = kBaseLines[rng() % std::size(kBaseLines)];
        switch (rng() % 4) {
        case 0: break;
        case 1:
            line = with_member_value(line, kKeys[rng() % std::size(kKeys)], kOddValues[rng() % std::size(kOddValues)]);
            break;
        case 2: {  // a member given twice
            const std::string key = kKeys[rng() % std::size(kKeys)];
            line.insert(line.rfind('}'), ",\"" + key + "\":" + kOddValues[rng() % std::size(kOddValues)]);
            break;
        }
        default:
            for (int e = 0; e < 1 + static_cast<int>(rng() % 3); ++e) {
                const std::size_t at = rng() % line.size();
                if (rng() % 2) line[at] = static_cast<char>(rng());
                else line.erase(at, 1);
            }
        }
        if (rng() % 50 == 0) line = with_member_value(line, "other", kDeepValues[rng() % 2]);
        // Nested values in the mesh and bounds records too.
        if (rng() % 5 == 0) {
            line = with_member_value(line, (rng() % 2) ? "min" : "vertex_count", kOddValues[rng() % std::size(kOddValues)]);
        }

        // Parsed where it lies: unrelated bytes follow the line.
        std::string block = line;
        for (std::size_t i = 0; i < kv::json::kFastPadding + 8; ++i) block.push_back(static_cast<char>(rng()));
        const std::string_view where(block.data(), line.size());

        ManifestObject fast;
        const bool fast_ok = object_from_fast(parser, where, fast);
        std::optional<ManifestObject> slow;
        std::string error;
        try {
            slow = object_from_json(parse_record(line, RecordKind::Object));
        } catch (const JsonReadError& e) {
            error = e.what();
        }
        if (fast_ok) {
            ++taken;
            ASSERT_TRUE(slow.has_value()) << "taken by the fast reading, refused with \"" << error
                                          << "\": " << line;
            ASSERT_TRUE(same(fast, *slow)) << line;
        } else if (slow) {
            ++left_to_record_reader;
        } else {
            ++refused;
        }
    }
    // All three outcomes occur often enough to mean something.
    EXPECT_GT(taken, 3000);
    EXPECT_GT(left_to_record_reader, 20);
    EXPECT_GT(refused, 3000);
}

// Ids are read in both text forms, in either letter case, and nothing else: every place of the
// hyphenated form is tried with a digit, a non-digit and a hyphen.
// Ids order as their lower-case text does: bytes unsigned, the first deciding. Pairs that differ in one
// byte only, at every place and with high bits set, and random pairs.
TEST(FastRecords, UuidOrderIsTheOrderOfTheirText) {
    std::mt19937 random(11);
    const auto random_id = [&random] {
        Uuid id;
        for (auto& byte : id.bytes) byte = static_cast<std::uint8_t>(random());
        return id;
    };
    std::vector<std::pair<Uuid, Uuid>> pairs;
    for (std::size_t at = 0; at < 16; ++at) {
        for (const auto& [x, y] : {std::pair<int, int>{0x00, 0x01}, {0x7f, 0x80}, {0x80, 0xff}, {0x10, 0x10}}) {
            Uuid a = random_id();
            Uuid b = a;
            a.bytes[at] = static_cast<std::uint8_t>(x);
            b.bytes[at] = static_cast<std::uint8_t>(y);
            pairs.emplace_back(a, b);
        }
    }
    for (int k = 0; k < 500; ++k) pairs.emplace_back(random_id(), random_id());
    for (const auto& [a, b] : pairs) {
        for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
            const auto text_order = x.to_string().compare(y.to_string());
            EXPECT_EQ(x < y, text_order < 0) << x.to_string() << " " << y.to_string();
            EXPECT_EQ(x == y, text_order == 0) << x.to_string() << " " << y.to_string();
            EXPECT_EQ(x > y, text_order > 0) << x.to_string() << " " << y.to_string();
        }
    }
}

TEST(FastRecords, UuidTextForms) {
    const Uuid expected = *parse_uuid("00112233-4455-6677-8899-aabbccddeeff");
    for (std::size_t i = 0; i < 16; ++i) ASSERT_EQ(expected.bytes[i], i * 0x11);
    for (const char* text : {"00112233445566778899AABBCCDDEEFF", "00112233-4455-6677-8899-AABBCCDDEEFF",
                             "00112233445566778899aabbccddeeff"}) {
        EXPECT_EQ(parse_uuid(text), expected) << text;
    }
    for (const char* text :
         {"", "00112233-4455-6677-8899-aabbccddeef", "{00112233-4455-6677-8899-aabbccddeeff}",
          "0011223-34455-6677-8899-aabbccddeeff", "00112233-4455-6677-8899aabbccddeeff-",
          "0011223344556677-8899aabbccddeeff", "0011223344556677889-aabbccddeeff0",
          "00112233445566778899aabbccddeefg", "urn:uuid:00112233-4455-6677-8899-aabbccddeeff"}) {
        EXPECT_FALSE(parse_uuid(text).has_value()) << text;
    }
    const std::string base = "5e5532fb-eea2-43f8-8bc9-42ee9086c171";
    for (std::size_t at = 0; at < base.size(); ++at) {
        const bool hyphen_place = at == 8 || at == 13 || at == 18 || at == 23;
        for (const char c : {'A', 'f', '0', 'g', '-', ' ', '\0'}) {
            std::string text = base;
            text[at] = c;
            const auto id = parse_uuid(text);
            const bool valid = hyphen_place ? c == '-' : std::isxdigit(static_cast<unsigned char>(c)) != 0;
            ASSERT_EQ(id.has_value(), valid) << at << " " << c;
            if (id) {
                std::string lower = text;
                for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                EXPECT_EQ(id->to_string(), lower);
            }
        }
    }
}

}  // namespace
}  // namespace kv::model::detail
