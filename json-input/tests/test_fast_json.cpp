// The fast path's pieces: lines handed out from padded blocks exactly as a line-by-line reader sees
// them, and the parser refusing nesting where the shared limit does.
#include <gtest/gtest.h>
#include <json_input/fast_json.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace kv::json {
namespace {

// All lines of `text` through a LineBuffer of `block` bytes, read `step` bytes at a time.
std::vector<std::string> linesOf(const std::string& text, std::size_t block, std::size_t step) {
    LineBuffer buffer(block);
    std::size_t at = 0;
    const auto read = [&](char* into, std::size_t max) {
        const std::size_t n = std::min({max, step, text.size() - at});
        std::memcpy(into, text.data() + at, n);
        at += n;
        return n;
    };
    std::vector<std::string> lines;
    std::string_view line;
    while (buffer.next(read, &line)) {
        // The padding behind every line is readable (a sanitizer run would catch a short one).
        volatile char last = line.data()[line.size() + kFastPadding - 1];
        (void)last;
        lines.emplace_back(line);
    }
    return lines;
}

TEST(LineBuffer, SplitsLikeALineReaderWhateverTheBlockAndReadSizes) {
    const std::string longLine = std::string(5000, 'x') + "\n";
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    } rows[] = {
        {"empty file", "", {}},
        {"one line", "{}\n", {"{}\n"}},
        {"no line feed at the end", "{}\n[1]", {"{}\n", "[1]"}},
        {"blank and CRLF lines", "\n\r\n{}\r\n", {"\n", "\r\n", "{}\r\n"}},
        {"a line longer than the block", "a\n" + longLine + "b", {"a\n", longLine, "b"}},
    };
    for (const auto& row : rows) {
        for (const std::size_t block :
             {std::size_t{4}, std::size_t{7}, std::size_t{64}, std::size_t{1} << 20}) {
            for (const std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
                EXPECT_EQ(linesOf(row.text, block, step), row.lines)
                    << row.name << ", block " << block << ", step " << step;
            }
        }
    }
}

TEST(LineBuffer, AReadFailurePassesToTheCaller) {
    LineBuffer buffer(16);
    std::string_view line;
    const auto failing = [](char*, std::size_t) -> std::size_t { throw std::runtime_error("read failed"); };
    EXPECT_THROW(buffer.next(failing, &line), std::runtime_error);
}

TEST(FastParser, RefusesNestingWhereTheSharedLimitDoes) {
    FastParser parser;
    for (const std::size_t depth : {kMaxNestingDepth, kMaxNestingDepth + 1}) {
        std::string text = std::string(depth, '[') + std::string(depth, ']');
        const std::size_t size = text.size();
        text.append(kFastPadding, ' ');
        simdjson::dom::element root;
        EXPECT_EQ(parser.parse(std::string_view(text.data(), size), &root), depth <= kMaxNestingDepth)
            << depth;
    }
}

}  // namespace
}  // namespace kv::json
