#pragma once
// The fast reading of one objects.jsonl line: simdjson's checked DOM straight into a ManifestObject,
// without building an nlohmann document.

#include <json_input/fast_json.h>

#include <string_view>

#include "model_manager/package.h"

namespace kv::model::detail {

// Reads `line` (followed by kv::json::kFastPadding readable bytes) into `out` when it is a record that
// parse_record and object_from_json accept unchanged, and gives false for every other line, which
// the caller then reads with those two for the exact error. Never throws but std::bad_alloc.
// With UserStrings::CheckOnly the user strings are checked and not kept.
bool object_from_fast(kv::json::FastParser& parser, std::string_view line, ManifestObject& out,
                      UserStrings user_strings = UserStrings::Keep);

}  // namespace kv::model::detail
