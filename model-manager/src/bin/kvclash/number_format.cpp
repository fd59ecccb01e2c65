/*
 * Turns doubles into the program's number texts. Finite non-zero values go through
 * shortest_digits, which takes std::to_chars' shortest round-trip scientific text and splits it
 * into bare digits and a decimal exponent. plain then lays those digits out without an exponent
 * and pads the fraction to a minimum width. report_number and plain_number share that path, while
 * one_decimal rounds the exact value with to_chars' fixed precision instead.
 */
#include "number_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace kv::kvclash {

namespace {

// Shortest round-trip digits of |x| (x finite, non-zero) and the decimal exponent of the first digit:
// |x| = d1.d2d3... * 10^exponent.
struct Digits {
    std::string digits;
    int exponent = 0;
};

Digits shortest_digits(double x) {
    char buffer[64];
    // 64 bytes hold any shortest scientific text of a double. fabs keeps the sign out and the
    // callers add it back. Example: 0.00125 gives "1.25e-03".
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x), std::chars_format::scientific);
    const std::string text(buffer, r.ptr);
    const auto e = text.find('e');
    Digits d;
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] != '.') d.digits.push_back(text[i]);
    }
    // atoi takes the exponent's sign and leading zeros, so "e-03" gives -3 and "e+16" gives 16.
    d.exponent = std::atoi(text.c_str() + e + 1);
    return d;
}

// Digits laid out without exponent; `min_fraction` is 1 for the report, 0 for the console.
std::string plain(const Digits& d, bool negative, int min_fraction) {
    std::string integer;
    std::string fraction;
    const int n = static_cast<int>(d.digits.size());
    // Example 12.5: digits "125" and exponent 1, so two digits are whole, giving integer "12" and
    // fraction "5". For 1e3 the digits are "1", and "000" is appended to make "1000".
    if (d.exponent >= 0) {
        const int whole = d.exponent + 1;
        integer = d.digits.substr(0, std::min(n, whole));
        if (n < whole) integer.append(static_cast<std::size_t>(whole - n), '0');
        if (n > whole) fraction = d.digits.substr(static_cast<std::size_t>(whole));
    } else {
        integer = "0";
        // A negative exponent puts -exponent-1 zeros before the digits, so 0.00125 (digits "125",
        // exponent -3) becomes "0." + "00125".
        fraction = std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
    }
    // With min_fraction 1 a whole number such as 10 becomes "10.0"; with 0 it stays "10".
    if (fraction.size() < static_cast<std::size_t>(min_fraction)) fraction.append(min_fraction - fraction.size(), '0');
    std::string out = negative ? "-" : "";
    out += integer;
    if (!fraction.empty()) {
        out += '.';
        out += fraction;
    }
    return out;
}

}  // namespace

std::string report_number(double x) {
    if (!std::isfinite(x)) return "null";
    const bool negative = std::signbit(x);
    if (x == 0.0) return negative ? "-0.0" : "0.0";
    const Digits d = shortest_digits(x);
    const double magnitude = std::fabs(x);
    // The bounds give "0.00001" for 1e-5, while 1e16 falls to the exponent form "1e16".
    if (magnitude >= 1e-5 && magnitude < 1e16) return plain(d, negative, 1);
    std::string out = negative ? "-" : "";
    out += d.digits.substr(0, 1);
    if (d.digits.size() > 1) {
        out += '.';
        out.append(d.digits, 1);
    }
    out += 'e';
    // to_string writes no plus sign and no leading zeros, so 1.5e-7 becomes "1.5e-7".
    out += std::to_string(d.exponent);
    return out;
}

std::string one_decimal(double x) {
    if (!std::isfinite(x)) return std::isnan(x) ? "NaN" : (x > 0 ? "inf" : "-inf");
    // to_chars with a precision rounds the exact binary value, ties to even.
    char buffer[400];
    // 400 bytes fit the fixed text of the largest finite double (309 integer digits) with its
    // sign, point and one fraction digit.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 1);
    return std::string(buffer, r.ptr);
}

std::string plain_number(double x) {
    if (!std::isfinite(x)) return std::isnan(x) ? "NaN" : (x > 0 ? "inf" : "-inf");
    // Zero is answered here because shortest_digits needs a non-zero value.
    if (x == 0.0) return std::signbit(x) ? "-0" : "0";
    return plain(shortest_digits(x), std::signbit(x), 0);
}

}  // namespace kv::kvclash
