#include "account_store_file.h"

#include <json_input/nesting_limit.h>

#include <nlohmann/json.hpp>

#include "private_file.h"

namespace qv::detail {

nlohmann::ordered_json readStore(const std::filesystem::path& file) {
    const std::optional<std::string> text = readWholeFile(file);
    if (!text) {
        return nlohmann::ordered_json::object();
    }
    // Too deeply nested text counts as malformed: building it, or writing it back, would overflow the stack.
    nlohmann::ordered_json content = kv::json::parse_limited_or_discarded(*text);
    if (content.is_discarded() || !content.is_object()) {
        return nlohmann::ordered_json::object();
    }
    return content;
}

void writeStore(const std::filesystem::path& file, const nlohmann::ordered_json& content) {
    replacePrivateFile(file, content.dump(), "Hesap dosyası");
}

}  // namespace qv::detail
