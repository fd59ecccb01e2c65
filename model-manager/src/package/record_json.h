#pragma once
// Parsing of one JSON record (the manifest or one object line) into a DOM, with the record rules the
// package format adds to plain JSON: a known key given twice in one record is an error. Unknown keys
// and free-form maps (user strings) may repeat keys; there the later value wins.

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kv::model::detail {

enum class RecordKind { Header, Object };

// Error of the JSON reader: syntax errors carry nlohmann's line/column text, record errors
// ("missing field `x`", "duplicate field `x`", …) name the key, and a record that nests arrays and
// objects deeper than the shared limit gives "nesting deeper than 256 levels" (it is never built).
class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws JsonReadError.
nlohmann::ordered_json parse_record(std::string_view text, RecordKind kind);

}  // namespace kv::model::detail
