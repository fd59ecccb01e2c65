#pragma once
// The body of kvclash: parse, read, plan, filter, run, print, write the report.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model_manager/package.h"

namespace kv::kvclash {

// Success, or the one failure text. Summary lines go to `out`, progress lines to `err`.
std::optional<std::string> run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The program's entry: 0 on success; otherwise the failure text and a line feed on `err`, and 1.
int program_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The object's name on the console: "{instance} / {name}", the instance or the name, or "(adsız)";
// with " [{layer name}]" when it has a layer.
std::string object_label(const std::vector<model::ManifestLayer>& layers, const model::ManifestObject& object);

}  // namespace kv::kvclash
