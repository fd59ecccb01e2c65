#pragma once
// The clash report's JSON text layout: two spaces per level, every member and element on its own line,
// "{}" and "[]" when empty, no final line feed; numbers through report_number.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model_manager/uuid.h"

namespace kv::kvclash {

class JsonLayout {
public:
    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view name);  // the next value belongs to this key
    void string(std::string_view text);
    void uuid(const model::Uuid& id);
    void integer(std::uint64_t value);
    void number(double value);
    void boolean(bool value);

    const std::string& text() const { return out_; }

private:
    void before_value();
    void open(char c);
    void close(char c);

    std::string out_;
    std::vector<std::size_t> counts_;  // members or elements so far, per open level
    bool after_key_ = false;
};

// A JSON string literal: quote and backslash escaped, \b \f \n \r \t, other controls as \u00xx;
// everything else (non-ASCII included) as is.
std::string json_string(std::string_view text);

}  // namespace kv::kvclash
