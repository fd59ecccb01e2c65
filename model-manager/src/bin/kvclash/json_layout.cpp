/*
 * Builds the report's JSON text into one string as the calls arrive. counts_ is a stack with one
 * entry for each open object or array, counting its members so far, and it decides commas and
 * indentation. after_key_ keeps a key's value on the key's line. Callers pair each begin with its
 * end and give a key before each member value of an object.
 */
#include "json_layout.h"

#include "number_format.h"

namespace kv::kvclash {

std::string json_string(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 15]);
            } else {
                out.push_back(ch);
            }
        }
    }
    out += '"';
    return out;
}

void JsonLayout::before_value() {
    // A value right after its key takes no comma or line break, because the key already counted as
    // the member.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (counts_.empty()) return;  // the top-level value
    // Every entry but a level's first is preceded by a comma; each entry then starts a new line
    // indented two spaces per open level.
    if (counts_.back()++ > 0) out_ += ',';
    out_ += '\n';
    out_.append(2 * counts_.size(), ' ');
}

void JsonLayout::key(std::string_view name) {
    before_value();
    out_ += json_string(name);
    out_ += ": ";
    after_key_ = true;
}

void JsonLayout::open(char c) {
    before_value();
    out_ += c;
    counts_.push_back(0);
}

void JsonLayout::close(char c) {
    const bool had_members = counts_.back() > 0;
    counts_.pop_back();
    // An empty level closes as "{}" or "[]". Otherwise begin_object, key("a"), integer(1),
    // end_object gives three lines: "{", then "  "a": 1", then "}".
    if (had_members) {
        out_ += '\n';
        out_.append(2 * counts_.size(), ' ');
    }
    out_ += c;
}

void JsonLayout::begin_object() { open('{'); }
void JsonLayout::end_object() { close('}'); }
void JsonLayout::begin_array() { open('['); }
void JsonLayout::end_array() { close(']'); }

void JsonLayout::string(std::string_view text) {
    before_value();
    out_ += json_string(text);
}
void JsonLayout::uuid(const model::Uuid& id) { string(id.to_string()); }
void JsonLayout::integer(std::uint64_t value) {
    before_value();
    out_ += std::to_string(value);
}
void JsonLayout::number(double value) {
    before_value();
    out_ += report_number(value);
}
void JsonLayout::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
}

}  // namespace kv::kvclash
