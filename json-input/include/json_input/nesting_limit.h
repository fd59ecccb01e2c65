#pragma once
// One nesting limit for every JSON text that comes from outside the program: package files, settings
// and account files, lines of other programs and server replies.
//
// nlohmann's values copy and print themselves recursively (an ordered object copies its members when
// its member list grows), so a document nested a few tens of thousands of levels deep overflows the
// stack while it is being built or printed. Readers of outside input therefore never build such a
// document: they parse through NestingLimitedSax, which refuses the text at the first array or object
// that would open a level deeper than kMaxNestingDepth. Parsing itself is iterative, so refusing there
// is safe.
//
// Header only; any thread; no state beyond the parse in progress.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kv::json {

// The deepest nesting of arrays and objects accepted: a top-level array or object is level 1. Every
// format the programs read nests fewer than ten levels.
inline constexpr std::size_t kMaxNestingDepth = 256;

// The text nests arrays and objects deeper than kMaxNestingDepth.
// what(): "nesting deeper than 256 levels".
class NestingTooDeep : public std::runtime_error {
public:
    NestingTooDeep()
        : std::runtime_error("nesting deeper than " + std::to_string(kMaxNestingDepth) + " levels") {}
};

// A SAX handler that passes every event unchanged to `inner` (a SAX handler of nlohmann's interface,
// for example its DOM builder) and throws NestingTooDeep at the array or object that would open level
// kMaxNestingDepth + 1, before `inner` sees it. `inner` must outlive the adaptor.
template <class Inner>
class NestingLimitedSax {
public:
    using number_integer_t = typename Inner::number_integer_t;
    using number_unsigned_t = typename Inner::number_unsigned_t;
    using number_float_t = typename Inner::number_float_t;
    using string_t = typename Inner::string_t;
    using binary_t = typename Inner::binary_t;

    explicit NestingLimitedSax(Inner& inner) : inner_(inner) {}

    bool null() { return inner_.null(); }
    bool boolean(bool value) { return inner_.boolean(value); }
    bool number_integer(number_integer_t value) { return inner_.number_integer(value); }
    bool number_unsigned(number_unsigned_t value) { return inner_.number_unsigned(value); }
    bool number_float(number_float_t value, const string_t& text) { return inner_.number_float(value, text); }
    bool string(string_t& value) { return inner_.string(value); }
    bool binary(binary_t& value) { return inner_.binary(value); }
    bool key(string_t& value) { return inner_.key(value); }

    bool start_object(std::size_t count) {
        enter();
        return inner_.start_object(count);
    }
    bool end_object() {
        --depth_;
        return inner_.end_object();
    }
    bool start_array(std::size_t count) {
        enter();
        return inner_.start_array(count);
    }
    bool end_array() {
        --depth_;
        return inner_.end_array();
    }
    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& error) {
        return inner_.parse_error(position, lastToken, error);
    }

private:
    void enter() {
        if (depth_ == kMaxNestingDepth) {
            throw NestingTooDeep();
        }
        ++depth_;
    }

    Inner& inner_;
    std::size_t depth_ = 0;
};

// Decodes `text` as one JSON value, like Json::parse(text): only white space may surround the value.
// Throws nlohmann::json::exception for malformed text (the same exceptions and texts as Json::parse)
// and NestingTooDeep.
template <class Json = nlohmann::ordered_json>
Json parse_limited(std::string_view text) {
    Json result;
    nlohmann::detail::json_sax_dom_parser<Json> builder(result, true);
    NestingLimitedSax<nlohmann::detail::json_sax_dom_parser<Json>> limited(builder);
    Json::sax_parse(text, &limited);
    return result;
}

// As parse_limited, but every failure, malformed or too deep, gives a discarded value (is_discarded()),
// like Json::parse(text, nullptr, false). Throws only std::bad_alloc.
template <class Json = nlohmann::ordered_json>
Json parse_limited_or_discarded(std::string_view text) {
    Json result;
    nlohmann::detail::json_sax_dom_parser<Json> builder(result, false);
    NestingLimitedSax<nlohmann::detail::json_sax_dom_parser<Json>> limited(builder);
    try {
        if (!Json::sax_parse(text, &limited)) {
            return Json(nlohmann::detail::value_t::discarded);
        }
    } catch (const NestingTooDeep&) {
        return Json(nlohmann::detail::value_t::discarded);
    }
    return result;
}

}  // namespace kv::json
