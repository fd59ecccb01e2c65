#pragma once
// kvclash's command line. Parsing stops at the first failure, whose text is ready for the console.

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kv::kvclash {

// The usage text, byte for byte, without a final line feed.
extern const char* const kUsage;

struct Options {
    std::vector<std::string> packages;  // one or two after a successful parse
    std::vector<std::string> a_layers;
    std::vector<std::string> b_layers;
    double clearance_mm = 0.0;
    double contact_mm = 1.0;
    std::optional<std::string> output;
    bool quiet = false;
};

// Options, or the failure text (usage appended as the console shows it).
std::variant<Options, std::string> parse_command_line(const std::vector<std::string>& args);

// The accepted number forms: optional sign, digits with optional point and fraction (at least one
// digit), optional exponent; "inf", "infinity", "nan" in any case. No value for other texts.
std::optional<double> parse_number(const std::string& text);

}  // namespace kv::kvclash
