// The nesting limit: the deepest accepted document, the first refused one, texts deep enough to
// overflow the stack if they were ever built, and parity with nlohmann's own parser otherwise.
#include <gtest/gtest.h>
#include <json_input/nesting_limit.h>

#include <string>

namespace kv::json {
namespace {

// `depth` nested arrays around a number, optionally followed by one more member of an outer object:
// the shape that made an ordered object copy its deep member recursively.
std::string nestedArrays(std::size_t depth) {
    return std::string(depth, '[') + "1" + std::string(depth, ']');
}
std::string nestedMemberThenAnother(std::size_t depth) {
    return "{\"deep\":" + nestedArrays(depth) + ",\"next\":1}";
}
std::string nestedObjects(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "{\"a\":";
    text += "null";
    text += std::string(depth, '}');
    return text;
}

TEST(NestingLimit, AcceptsTheLimitAndRefusesOneLevelMore) {
    const struct {
        const char* name;
        std::string text;
        bool accepted;
    } rows[] = {
        {"arrays at the limit", nestedArrays(kMaxNestingDepth), true},
        {"arrays one deeper", nestedArrays(kMaxNestingDepth + 1), false},
        {"objects at the limit", nestedObjects(kMaxNestingDepth), true},
        {"objects one deeper", nestedObjects(kMaxNestingDepth + 1), false},
        // The outer object is level 1, so its member may nest one level less.
        {"member at the limit", nestedMemberThenAnother(kMaxNestingDepth - 1), true},
        {"member one deeper", nestedMemberThenAnother(kMaxNestingDepth), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.accepted) {
            const nlohmann::ordered_json value = parse_limited(row.text);
            EXPECT_EQ(value, nlohmann::ordered_json::parse(row.text));
            EXPECT_FALSE(parse_limited_or_discarded(row.text).is_discarded());
        } else {
            EXPECT_THROW(parse_limited(row.text), NestingTooDeep);
            EXPECT_TRUE(parse_limited_or_discarded(row.text).is_discarded());
        }
    }
}

TEST(NestingLimit, TextsThatWouldOverflowTheStackAreRefusedWithTheirOwnError) {
    for (const std::size_t depth : {20'000u, 100'000u}) {
        SCOPED_TRACE(depth);
        try {
            parse_limited(nestedMemberThenAnother(depth));
            FAIL() << "parsed";
        } catch (const NestingTooDeep& e) {
            EXPECT_STREQ(e.what(), "nesting deeper than 256 levels");
        }
        EXPECT_TRUE(parse_limited_or_discarded(nestedObjects(depth)).is_discarded());
        // An unclosed deep text is refused for its depth before the missing ends are noticed.
        EXPECT_THROW(parse_limited(std::string(depth, '[')), NestingTooDeep);
    }
}

TEST(NestingLimit, OtherwiseBehavesLikeTheLibrarysParser) {
    const struct {
        const char* name;
        const char* text;
    } rows[] = {
        {"object keeps member order", R"({"b":1,"a":[true,null,"x"],"c":{"d":-2.5}})"},
        {"white space around", " \t\r\n{\"a\":1} \n"},
        {"plain value", "42"},
        {"big unsigned", "18446744073709551615"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto expected = nlohmann::ordered_json::parse(row.text);
        const auto actual = parse_limited(row.text);
        EXPECT_EQ(actual, expected);
        EXPECT_EQ(actual.dump(), expected.dump());
        EXPECT_EQ(parse_limited<nlohmann::json>(row.text), nlohmann::json::parse(row.text));
    }

    const char* malformed[] = {"", "{\"a\":1", "{\"a\":1} x", "[1,]", "\"\xFF\"", "1e400"};
    for (const char* text : malformed) {
        SCOPED_TRACE(text);
        std::string expected;
        try {
            [[maybe_unused]] const auto parsed = nlohmann::ordered_json::parse(text);
        } catch (const nlohmann::json::exception& e) {
            expected = e.what();
        }
        ASSERT_FALSE(expected.empty());
        try {
            (void)parse_limited(text);
            FAIL() << "parsed";
        } catch (const nlohmann::json::exception& e) {
            EXPECT_EQ(e.what(), expected);
        }
        EXPECT_TRUE(parse_limited_or_discarded(text).is_discarded());
    }
}

}  // namespace
}  // namespace kv::json
