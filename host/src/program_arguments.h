#pragma once

#include <string>
#include <vector>

namespace quorvanel_host {

// The command-line arguments after the program name, as UTF-8. An argument that is not valid UTF-8
// becomes an empty string (its position is kept).
std::vector<std::string> ProgramArguments(int argc, const char* const* argv);

}  // namespace quorvanel_host
