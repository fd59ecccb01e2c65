/*
 * Parses kvclash's arguments into Options and checks the numbers given to its options.
 * parse_command_line walks the arguments once, left to right, and takes an option's value from the
 * argument after it. It uses parse_number for the two millimetre options. The first failure ends
 * the parse with a text that has the usage appended.
 */
#include "command_line.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <strings.h>

namespace kv::kvclash {

// Returned alone when the package count is wrong, and appended after a blank line to every other
// failure text.
const char* const kUsage =
    "Kullanım: kvclash <paket-1> [<paket-2>] [seçenekler]\n"
    "\n"
    "Model paketlerindeki (kvimport çıktısı) nesneleri birbirine karşı sınar; kaynak CAD\n"
    "dosyası gerekmez.\n"
    "\n"
    "  İki paket:  birinci modelin nesneleri ikinci modelinkilerle sınanır (modellerin\n"
    "              kendi içindeki çakışmalar aranmaz).\n"
    "  Tek paket:  --a katmanlarındaki nesneler --b katmanlarındakilerle sınanır;\n"
    "              ikisi de verilmezse görünür kök katmanların her çifti.\n"
    "\n"
    "  --a <katman yolu>    Birinci tarafın katmanı (tam yol: Boru::Balast; altındakilerle\n"
    "                       birlikte). Yinelenebilir. Verilmezse: tamamı.\n"
    "  --b <katman yolu>    İkinci tarafın katmanı. Yinelenebilir.\n"
    "  --clearance-mm <mm>  İstenen asgari açıklık (varsayılan 0: yalnızca delip geçme).\n"
    "  --contact-mm <mm>    Bundan sığ kesişimler temas sayılır (varsayılan 1).\n"
    "  --output <dosya>     Sonucu JSON olarak yaz.\n"
    "  --quiet              İlerlemeyi yazma.";

// The grammar is checked by hand before strtod, so forms that strtod would also take, such as
// leading spaces or hexadecimal, give no value.
std::optional<double> parse_number(const std::string& text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::string rest = text.substr(i);
    if (strcasecmp(rest.c_str(), "inf") == 0 || strcasecmp(rest.c_str(), "infinity") == 0) {
        // The sign is read from the first character, so "-Inf" gives negative infinity.
        return text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    }
    // A sign before "nan" is accepted and gives the same NaN.
    if (strcasecmp(rest.c_str(), "nan") == 0) return std::nan("");
    const auto digits = [&](std::size_t& at) {
        const std::size_t start = at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
        return at - start;
    };
    // Digits before and after the point count together: ".5" and "5." pass, while "." alone does
    // not.
    std::size_t mantissa_digits = digits(i);
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa_digits += digits(i);
    }
    if (mantissa_digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        // An exponent needs a digit: "1e" and "1e+" give no value.
        if (digits(i) == 0) return std::nullopt;
    }
    // Anything left over, as in "2mm" or a trailing space, fails the whole text.
    if (i != text.size()) return std::nullopt;
    // The grammar is checked above; strtod in the "C" locale gives the correctly rounded value, with
    // overflow to infinity and underflow to zero.
    return std::strtod(text.c_str(), nullptr);
}

std::variant<Options, std::string> parse_command_line(const std::vector<std::string>& args) {
    Options o;
    const std::string usage = kUsage;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool has_next = i + 1 < args.size();
        if (arg == "--a" || arg == "--b") {
            // An option that needs a value fails when it is the last argument.
            if (!has_next) return arg + " bir katman yolu ister.\n\n" + usage;
            (arg == "--a" ? o.a_layers : o.b_layers).push_back(args[++i]);
        } else if (arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "--output") {
            if (!has_next) return "--output bir dosya yolu ister.\n\n" + usage;
            o.output = args[++i];
        } else if (arg == "--contact-mm" || arg == "--clearance-mm") {
            // parse_number accepts infinities and NaN, so they are rejected here along with
            // negatives; "-0" passes because it is not below zero. The value's argument is skipped
            // only once it is accepted.
            const auto value = has_next ? parse_number(args[i + 1]) : std::nullopt;
            if (!value || !std::isfinite(*value) || *value < 0.0) {
                return arg + " negatif olmayan bir sayı ister.\n\n" + usage;
            }
            ++i;
            (arg == "--contact-mm" ? o.contact_mm : o.clearance_mm) = *value;
        } else if (arg.size() >= 2 && arg.compare(0, 2, "--") == 0) {
            // Any other text starting with two dashes is unknown. A text with one dash, such as
            // "-x", falls through to a package path.
            return "bilinmeyen seçenek: " + arg + "\n\n" + usage;
        } else {
            // Package paths may come before, between or after options. A repeated --output or
            // number option keeps its last value, while --a and --b collect every path.
            o.packages.push_back(arg);
        }
    }
    if (o.packages.empty() || o.packages.size() > 2) return usage;
    return o;
}

}  // namespace kv::kvclash
