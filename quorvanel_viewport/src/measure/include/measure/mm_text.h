#pragma once

#include <QString>

namespace qv {

// A millimetre value as shown in measuring labels, result rows and section drawings: fixed-point
// with exactly one decimal and a point as the separator (whatever the process locale), followed by
// " mm". Negative values keep their minus sign. Never fails.
QString mmText(double millimetres);

// `value` in fixed-point notation with `decimals` decimals and a point as the separator; a value
// exactly halfway between two results is rounded away from zero (0.25 gives "0.3", -0.25 "-0.3").
QString fixedText(double value, int decimals);

}  // namespace qv
