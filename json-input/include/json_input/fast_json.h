#pragma once
// Fast reading of outside JSON for the readers that go through many records (the lines of a package's
// objects.jsonl): simdjson's DOM parser, which checks the whole text (grammar, UTF-8, escapes,
// numbers) before any value is used, and refuses nesting exactly where parse_limited does.
//
// The readers use it as a fast path only: a text it refuses, or a record whose values they do not
// take as they are, is read again by their own nlohmann reader, so every error keeps its text and
// every odd case (a byte-order mark, a repeated key, an integer beyond 64 bits) its meaning.
//
// LineBuffer hands out the lines of a file from large padded blocks, so that a line can be parsed
// where it lies.
//
// Header only; one parser or buffer per thread.

#include <simdjson.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "json_input/nesting_limit.h"

namespace kv::json {

// Bytes that must be readable behind a text given to FastParser::parse.
inline constexpr std::size_t kFastPadding = simdjson::SIMDJSON_PADDING;

// Longer texts are left to the nlohmann readers: simdjson's working memory is many times the text.
inline constexpr std::size_t kFastMaxText = std::size_t{1} << 20;

class FastParser {
public:
    FastParser() {
        // simdjson accepts nesting as deep as its max_depth and refuses the next level, as
        // NestingLimitedSax does at the shared limit.
        if (parser_.allocate(4096, kMaxNestingDepth) != simdjson::SUCCESS) broken_ = true;
    }

    // Parses `text`, which must be followed by kFastPadding readable bytes, into `*out`; false for any
    // refusal. The element lives until the next parse.
    bool parse(std::string_view text, simdjson::dom::element* out) {
        if (broken_ || text.size() > kFastMaxText) return false;
        auto result = parser_.parse(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), false);
        if (result.error() != simdjson::SUCCESS) return false;
        *out = result.value_unsafe();
        return true;
    }

private:
    simdjson::dom::parser parser_;
    bool broken_ = false;
};

// Lines of a file, read in blocks of `block` bytes (a longer line grows the buffer). A line includes its
// line feed; the last line may lack it. Every line handed out is followed by kFastPadding readable
// bytes. `Read` is called as read(char* into, std::size_t max) -> std::size_t and returns 0 at the end;
// it reports failures by throwing.
class LineBuffer {
public:
    explicit LineBuffer(std::size_t block = std::size_t{1} << 20) : capacity_(block) {
        data_ = std::make_unique<char[]>(capacity_ + kFastPadding);
    }

    // The next line, or false at the end of the file (a last line without line feed is handed out
    // first). A line stays valid until the next call.
    template <class Read>
    bool next(Read&& read, std::string_view* line) {
        for (;;) {
            if (begin_ < end_) {
                const char* start = data_.get() + begin_;
                const void* lf = std::memchr(start, '\n', end_ - begin_);
                if (lf) {
                    const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1;
                    *line = std::string_view(start, n);
                    begin_ += n;
                    return true;
                }
                if (at_end_) {
                    *line = std::string_view(start, end_ - begin_);
                    begin_ = end_;
                    return true;
                }
            } else if (at_end_) {
                return false;
            }
            fill(read);
        }
    }

private:
    template <class Read>
    void fill(Read& read) {
        // Keep the unfinished line at the front; grow when it fills the whole buffer.
        const std::size_t kept = end_ - begin_;
        if (kept == capacity_) {
            const std::size_t grown = capacity_ * 2;
            auto bigger = std::make_unique<char[]>(grown + kFastPadding);
            std::memcpy(bigger.get(), data_.get() + begin_, kept);
            data_ = std::move(bigger);
            capacity_ = grown;
        } else if (begin_ > 0) {
            std::memmove(data_.get(), data_.get() + begin_, kept);
        }
        begin_ = 0;
        end_ = kept;
        const std::size_t got = read(data_.get() + end_, capacity_ - end_);
        if (got == 0) {
            at_end_ = true;
        }
        end_ += got;
        // Padding bytes get a defined value, though the parser only needs them readable.
        std::memset(data_.get() + end_, ' ', kFastPadding);
    }

    std::unique_ptr<char[]> data_;
    std::size_t capacity_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool at_end_ = false;
};

}  // namespace kv::json
