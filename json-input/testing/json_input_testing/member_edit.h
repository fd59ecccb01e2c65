#pragma once

// Editing one member of a JSON object line, for tests that damage record lines on purpose.
#include <cstddef>
#include <string>

namespace kv::json::testing {

// `line` with the value of the first member named `key` replaced by `value`, or with a member
// `key`: `value` added at the front when the line has none.
inline std::string with_member_value(std::string line, const std::string& key, const std::string& value) {
    const std::string quoted = "\"" + key + "\":";
    const std::size_t at = line.find(quoted);
    if (at == std::string::npos) return line.insert(line.find('{') + 1, quoted + value + ",");
    // The old value ends at the comma or brace that closes it on its own nesting level.
    std::size_t end = at + quoted.size();
    int depth = 0;
    bool in_string = false;
    for (; end < line.size(); ++end) {
        const char c = line[end];
        if (in_string) {
            if (c == '\\')
                ++end;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (depth == 0) break;
            --depth;
        } else if (c == ',' && depth == 0) {
            break;
        }
    }
    return line.replace(at + quoted.size(), end - at - quoted.size(), value);
}

}  // namespace kv::json::testing
