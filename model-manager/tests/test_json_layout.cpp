// The report's JSON text layout, byte for byte.
#include <gtest/gtest.h>

#include <cmath>

#include "json_layout.h"

namespace kv::kvclash {
namespace {

// One document built through the streaming calls: each nesting level indents two more spaces, a
// key is followed by ": ", every member but the last ends in a comma, and a container with no
// members collapses to [] or {} on its key's line. integer(1) prints "1" while number(0.0) prints
// "0.0", so whole floats keep their decimal point.
TEST(JsonLayout, NestedMembersEmptyContainersAndPoints) {
    JsonLayout json;
    json.begin_object();
    json.key("format");
    json.integer(1);
    json.key("rules");
    json.begin_array();
    json.end_array();
    json.key("extra");
    json.begin_object();
    json.end_object();
    json.key("clashes");
    json.begin_array();
    json.begin_object();
    json.key("distance_mm");
    json.number(0.0);
    json.key("exact");
    json.boolean(false);
    json.key("point_first_mm");
    json.begin_array();
    json.number(12.5);
    // NaN has no JSON form, so it is written as null and the array still holds three entries.
    json.number(std::nan(""));
    json.number(1e-6);
    json.end_array();
    json.end_object();
    json.end_array();
    json.end_object();
    // The text ends at the closing brace, with no line feed after it.
    EXPECT_EQ(json.text(),
              "{\n"
              "  \"format\": 1,\n"
              "  \"rules\": [],\n"
              "  \"extra\": {},\n"
              "  \"clashes\": [\n"
              "    {\n"
              "      \"distance_mm\": 0.0,\n"
              "      \"exact\": false,\n"
              "      \"point_first_mm\": [\n"
              "        12.5,\n"
              "        null,\n"
              "        1e-6\n"
              "      ]\n"
              "    }\n"
              "  ]\n"
              "}");
}

TEST(JsonLayout, StringEscapes) {
    const struct {
        const char* name;
        std::string text;
        std::string expected;
    } rows[] = {
        {"quote and backslash", "Boru\"A\\B", "\"Boru\\\"A\\\\B\""},
        {"named controls", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {"other controls", std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
        {"non-ascii as is", "Güverte ↔ İç dip", "\"Güverte ↔ İç dip\""},
        {"delete stays", "\x7f", "\"\x7f\""},
    };
    for (const auto& row : rows) {
        // All rows share one EXPECT, so the trace names the failing row.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(json_string(row.text), row.expected);
    }
}

}  // namespace
}  // namespace kv::kvclash
