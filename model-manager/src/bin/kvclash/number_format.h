#pragma once
// Number texts of the clash program. Not the C library's or the JSON library's defaults: those write
// "1e-05" or "1e+16" where the report wants "0.00001" and "1e16".

#include <string>

namespace kv::kvclash {

// A report number: the shortest decimal that reads back as the same double. Plain with a point and
// at least one fraction digit when 1e-5 <= |x| < 1e16 (and for zero: "0.0", "-0.0"); otherwise
// d[.ddd]e[-]N. Not finite: "null".
std::string report_number(double x);

// Console: the exact value rounded to one fraction digit, ties to the even digit (0.25 -> "0.2").
std::string one_decimal(double x);

// Console clearance: the shortest round-trip digits written plainly, without exponent and without a
// point for whole numbers (10.0 -> "10", 2.5 -> "2.5", 1e-7 -> "0.0000001").
std::string plain_number(double x);

}  // namespace kv::kvclash
