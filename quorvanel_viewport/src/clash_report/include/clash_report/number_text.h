#pragma once

#include <QString>

namespace qv {

// The shortest decimal text that reads back as exactly the same double (with a point as the decimal
// separator), in the form the clash program's number reader accepts: plain or with an exponent,
// whichever is shorter, and ".0" appended only to a plain whole number (0 -> "0.0", 25 -> "25.0",
// 2.5 -> "2.5", 1e21 -> "1e+21", 1e-05 -> "1e-05", -0.0 -> "-0.0"). Not finite: "inf", "-inf", "nan".
QString roundTripNumberText(double value);

}  // namespace qv
