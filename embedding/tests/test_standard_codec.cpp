/*
 * Tests the standard message and method codecs. The message tests encode and decode through the
 * shared singleton instances, checking round trips of each value kind, the byte layout of one
 * typed list, and refusal of malformed, truncated, deeply nested and randomly mutated input.
 * DecodeMessage returns an empty optional for any input it refuses, and that is what the failure
 * tests check. The method codec tests cover calls, success and error envelopes, and the empty
 * reply. Envelope builds error replies byte by byte, so the decoder is checked against layouts its
 * own encoder may never produce.
 */
#include <embedding/standard_codec.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace embedding {
namespace {

struct RoundTripRow {
    const char* name;
    EncodableValue value;
};

// A map keyed by a string and by an int32, holding a typed double list, an int64 and a plain list
// with null, bool and string. It serves as a round-trip row and as the seed for the mutation test.
EncodableMap NestedMap() {
    EncodableMap inner;
    inner[EncodableValue("ğüşıöç İ")] = EncodableValue(std::vector<double>{1.5, -2.25});
    // An int32 key mapped to an int64 of the same number checks that the two widths stay distinct
    // in keys and values.
    inner[EncodableValue(int32_t(7))] = EncodableValue(int64_t(7));
    EncodableMap outer;
    outer[EncodableValue("inner")] = EncodableValue(inner);
    outer[EncodableValue("list")] =
        EncodableValue(EncodableList{EncodableValue(), EncodableValue(true), EncodableValue("x")});
    return outer;
}

TEST(StandardMessageCodec, RoundTripKeepsEveryKind) {
    // Rows sit on edges: int32 minimum, negative zero and infinity, empty typed lists, and strings
    // of 300 and 70000 bytes that need the longer size forms named in their rows.
    const std::vector<RoundTripRow> rows = {
        {"null", EncodableValue()},
        {"true", EncodableValue(true)},
        {"false", EncodableValue(false)},
        {"int32 min", EncodableValue(std::numeric_limits<int32_t>::min())},
        {"int32 small", EncodableValue(int32_t(5))},
        {"int64 small stays int64", EncodableValue(int64_t(5))},
        {"int64 large", EncodableValue(int64_t(1) << 40)},
        {"float64", EncodableValue(0.1)},
        {"float64 negative zero", EncodableValue(-0.0)},
        {"float64 infinity", EncodableValue(std::numeric_limits<double>::infinity())},
        {"empty string", EncodableValue(std::string())},
        {"non-ASCII string", EncodableValue("Gemi ğüşıöç İĞ ∑ 船")},
        {"long string (two-byte size)", EncodableValue(std::string(300, 'a'))},
        {"very long string (four-byte size)", EncodableValue(std::string(70000, 'b'))},
        {"uint8 list", EncodableValue(std::vector<uint8_t>{0, 1, 255})},
        {"int32 list", EncodableValue(std::vector<int32_t>{-1, 0, 2147483647})},
        {"int64 list", EncodableValue(std::vector<int64_t>{-1, int64_t(1) << 50})},
        {"float64 list", EncodableValue(std::vector<double>{0.5, -1e300})},
        {"empty float64 list", EncodableValue(std::vector<double>{})},
        {"float32 list", EncodableValue(std::vector<float>{0.5f, -3.25e30f})},
        {"empty float32 list", EncodableValue(std::vector<float>{})},
        {"plain list of numbers",
         EncodableValue(EncodableList{EncodableValue(1.0), EncodableValue(int32_t(2))})},
        {"nested map", EncodableValue(NestedMap())},
        {"list of typed lists", EncodableValue(EncodableList{EncodableValue(std::vector<int32_t>{1}),
                                                             EncodableValue(std::vector<double>{2.0})})},
    };
    const auto& codec = StandardMessageCodec::GetInstance();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A leading value shifts the offset, so alignment of the fixed-width payloads is exercised too.
        EncodableValue wrapped(EncodableList{EncodableValue(true), row.value});
        auto bytes = codec.EncodeMessage(wrapped);
        auto decoded = codec.DecodeMessage(bytes);
        ASSERT_TRUE(decoded.has_value());
        // The variant index is compared apart from equality, so a change of alternative is
        // reported directly.
        EXPECT_EQ(decoded->index(), wrapped.index());
        EXPECT_EQ(*decoded, wrapped);
        const auto& item = std::get<EncodableList>(*decoded)[1];
        // Checks the inner item's alternative against the row itself, so a failure names the kind
        // that changed.
        EXPECT_EQ(item.index(), row.value.index());
    }
}

TEST(StandardMessageCodec, IntegerWidthsAndListKindsStayApart) {
    const auto& codec = StandardMessageCodec::GetInstance();
    auto int32 = codec.DecodeMessage(codec.EncodeMessage(EncodableValue(int32_t(3))));
    auto int64 = codec.DecodeMessage(codec.EncodeMessage(EncodableValue(int64_t(3))));
    ASSERT_TRUE(int32 && int64);
    EXPECT_TRUE(std::holds_alternative<int32_t>(*int32));
    EXPECT_TRUE(std::holds_alternative<int64_t>(*int64));
    // The same number 3 in two widths decodes into unequal values, while IntegerValue gives the
    // same integer for both.
    EXPECT_NE(*int32, *int64);
    EXPECT_EQ(int32->IntegerValue(), int64->IntegerValue());

    auto typed = codec.DecodeMessage(codec.EncodeMessage(EncodableValue(std::vector<double>{1.0})));
    auto plain = codec.DecodeMessage(codec.EncodeMessage(EncodableValue(EncodableList{EncodableValue(1.0)})));
    ASSERT_TRUE(typed && plain);
    // A vector<double> comes back as a typed list and an EncodableList of one double as a plain
    // list; the codec keeps the two apart.
    EXPECT_TRUE(std::holds_alternative<std::vector<double>>(*typed));
    EXPECT_TRUE(std::holds_alternative<EncodableList>(*plain));
}

TEST(StandardMessageCodec, Float32ListInThePublishedLayout) {
    // Type 14, the count, padding to a multiple of four, then little-endian floats.
    const std::vector<uint8_t> bytes = {14, 2, 0, 0, 0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x20, 0xc1};
    const auto& codec = StandardMessageCodec::GetInstance();
    auto decoded = codec.DecodeMessage(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, EncodableValue(std::vector<float>{1.0f, -10.0f}));
    // Re-encoding must give the same bytes. After the tag and the one-byte count the offset is 2,
    // so two padding bytes bring the floats to offset 4.
    EXPECT_EQ(codec.EncodeMessage(*decoded), bytes);
    // Never the same value as a Float64List of the same numbers.
    EXPECT_NE(*decoded, EncodableValue(std::vector<double>{1.0, -10.0}));
}

// NaN never compares equal to itself, so the test checks isnan on the decoded double instead of
// comparing values.
TEST(StandardMessageCodec, NaNSurvives) {
    const auto& codec = StandardMessageCodec::GetInstance();
    auto decoded = codec.DecodeMessage(codec.EncodeMessage(EncodableValue(std::nan(""))));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(std::isnan(std::get<double>(*decoded)));
}

TEST(StandardMessageCodec, MalformedInputIsRefused) {
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Each row is cut short, claims more than it holds, or has extra bytes. "trailing bytes" shows
    // that the decoder must consume the whole input and not stop after one complete value.
    const std::vector<Row> rows = {
        {"empty", {}},
        {"unknown tag", {99}},
        {"truncated int32", {3, 1, 2}},
        {"truncated int64", {4, 1, 2, 3, 4}},
        {"string longer than input", {7, 10, 'a'}},
        {"list count beyond input", {12, 200}},
        {"typed list beyond input", {11, 5, 0, 0, 0, 0, 0, 0, 0}},
        {"float32 list beyond input", {14, 2, 0, 0, 0, 0, 0x80, 0x3f}},
        {"float32 list without its padding", {14, 1, 0, 0, 0x80}},
        {"four-byte size beyond input", {8, 255, 0xff, 0xff, 0xff, 0x7f}},
        {"map missing value", {13, 1, 0}},
        {"trailing bytes", {0, 0}},
    };
    const auto& codec = StandardMessageCodec::GetInstance();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(codec.DecodeMessage(row.bytes).has_value());
    }
}

// 100000 levels of one-element lists, closed by one value; the test expects a refusal, not a
// crash.
TEST(StandardMessageCodec, DeepNestingIsRefusedWithoutCrashing) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 100000; ++i) {
        bytes.push_back(12);  // list
        bytes.push_back(1);   // of one element
    }
    bytes.push_back(0);
    EXPECT_FALSE(StandardMessageCodec::GetInstance().DecodeMessage(bytes).has_value());
}

TEST(StandardMessageCodec, RandomMutationsNeverCrash) {
    const auto& codec = StandardMessageCodec::GetInstance();
    auto bytes = codec.EncodeMessage(EncodableValue(NestedMap()));
    uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        auto mutated = bytes;
        for (int k = 0; k < 3; ++k) {
            // A linear congruential step from a fixed seed, so every run mutates the same
            // positions and a crash can be reproduced.
            seed = seed * 1664525u + 1013904223u;
            // Overwrites the chosen byte with the seed's top byte; three such writes per round.
            mutated[seed % mutated.size()] = static_cast<uint8_t>(seed >> 24);
        }
        seed = seed * 1664525u + 1013904223u;
        // Then truncates to a length from 0 to the full size, so empty and cut-short inputs are
        // mixed in.
        mutated.resize(seed % (mutated.size() + 1));
        (void)codec.DecodeMessage(mutated);
    }
    // Only the absence of a crash is checked; the results of the 2000 decodes are ignored.
    SUCCEED();
}

TEST(StandardMethodCodec, CallAndEnvelopesRoundTrip) {
    const auto& codec = StandardMethodCodec::GetInstance();
    EncodableMap args;
    args[EncodableValue("textureId")] = EncodableValue(int64_t(4));
    auto call_bytes = codec.EncodeMethodCall(MethodCall("pick", EncodableValue(args)));
    auto call = codec.DecodeMethodCall(call_bytes.data(), call_bytes.size());
    ASSERT_TRUE(call);
    EXPECT_EQ(call->method_name(), "pick");
    EXPECT_EQ(call->arguments(), EncodableValue(args));

    auto success = codec.EncodeSuccessEnvelope(EncodableValue(int64_t(9)));
    auto reply = codec.DecodeReply(success.data(), success.size());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, MethodReply::Kind::Success);
    EXPECT_EQ(reply->value, EncodableValue(int64_t(9)));

    auto error = codec.EncodeErrorEnvelope("bad_args", "x/y required", EncodableValue("d"));
    reply = codec.DecodeReply(error.data(), error.size());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, MethodReply::Kind::Error);
    EXPECT_EQ(reply->error_code, "bad_args");
    EXPECT_EQ(reply->error_message, "x/y required");
    EXPECT_EQ(reply->value, EncodableValue("d"));

    // An empty reply decodes as NotImplemented, not as a failure.
    reply = codec.DecodeReply(nullptr, 0);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, MethodReply::Kind::NotImplemented);

    // A call whose first value is not a string, as the name says, must be refused rather than read
    // as a method name.
    const uint8_t name_not_string[] = {3, 1, 0, 0, 0, 0};
    EXPECT_FALSE(codec.DecodeMethodCall(name_not_string, sizeof name_not_string));
}

// An envelope byte followed by the given values, each encoded on its own (no value here needs padding).
std::vector<uint8_t> Envelope(uint8_t lead, const EncodableList& values) {
    // Each value is encoded on its own and appended after the envelope byte, giving the same byte
    // sequence a sender writing the values one after another would.
    std::vector<uint8_t> bytes = {lead};
    for (const auto& value : values) {
        auto encoded = StandardMessageCodec::GetInstance().EncodeMessage(value);
        bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    }
    return bytes;
}

TEST(StandardMethodCodec, ErrorEnvelopesOfThePublishedFormat) {
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        bool decodes;
        std::string code, message, stacktrace;
    };
    const EncodableValue null;
    // The decoding rows show that any nonzero envelope byte means error, that a null message reads
    // as empty, and that an optional fourth value is a stack trace that must be a string or null.
    // The failing rows show that a value after the stack trace, a non-string code or message,
    // missing details, or a success with an extra value makes DecodeReply return nothing.
    const std::vector<Row> rows = {
        {"code, message and details", Envelope(1, {"c", "m", "d"}), true, "c", "m", ""},
        {"null message", Envelope(1, {"c", null, null}), true, "c", "", ""},
        {"a stack trace after the details", Envelope(1, {"c", "m", null, "at f()"}), true, "c", "m",
         "at f()"},
        {"a null stack trace", Envelope(1, {"c", "m", null, null}), true, "c", "m", ""},
        {"envelope byte 2 is an error too", Envelope(2, {"c", "m", null}), true, "c", "m", ""},
        {"envelope byte 255 is an error too", Envelope(255, {"c", "m", null}), true, "c", "m", ""},
        {"stack trace that is no string", Envelope(1, {"c", "m", null, int32_t(5)}), false, "", "", ""},
        {"a value after the stack trace", Envelope(1, {"c", "m", null, "t", "x"}), false, "", "", ""},
        {"code that is no string", Envelope(1, {int32_t(3), "m", null}), false, "", "", ""},
        {"message that is no string", Envelope(1, {"c", int32_t(3), null}), false, "", "", ""},
        {"details missing", Envelope(1, {"c", "m"}), false, "", "", ""},
        {"truncated after the envelope byte", {7, 0}, false, "", "", ""},
        {"a success with a trailing value", Envelope(0, {"v", "w"}), false, "", "", ""},
    };
    const auto& codec = StandardMethodCodec::GetInstance();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto reply = codec.DecodeReply(row.bytes.data(), row.bytes.size());
        ASSERT_EQ(reply.has_value(), row.decodes);
        if (!reply) continue;
        // Every row that decodes is an error envelope, including the lead bytes 2 and 255.
        EXPECT_EQ(reply->kind, MethodReply::Kind::Error);
        EXPECT_EQ(reply->error_code, row.code);
        EXPECT_EQ(reply->error_message, row.message);
        EXPECT_EQ(reply->error_stacktrace, row.stacktrace);
    }
}

}  // namespace
}  // namespace embedding
