#pragma once

#include <QString>

namespace qv::detail {

// The text of a number that is already a whole value (a rounded double), without decimals and
// without a minus sign for negative zero. Doubles are never cast to an integer type here: a rounded
// value can lie far outside any integer range.
inline QString wholeNumberText(double wholeValue) {
    return QString::number(wholeValue == 0.0 ? 0.0 : wholeValue, 'f', 0);
}

}  // namespace qv::detail
