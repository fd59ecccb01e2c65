#pragma once

#include <filesystem>
#include <nlohmann/json_fwd.hpp>

namespace qv::detail {

// The content of account.json: the decoded object, or an empty object when the file is missing,
// unreadable, malformed or not a JSON object. Any thread.
nlohmann::ordered_json readStore(const std::filesystem::path& file);

// Writes `content` as compact JSON over account.json, safely and readable by the user only.
// Throws AccountFileError.
void writeStore(const std::filesystem::path& file, const nlohmann::ordered_json& content);

}  // namespace qv::detail
