#include <measure/mm_text.h>

namespace qv {

QString fixedText(double value, int decimals) {
    // QString::number always formats in the C locale, unlike printf after setlocale.
    return QString::number(value, 'f', decimals);
}

QString mmText(double millimetres) {
    return fixedText(millimetres, 1) + QStringLiteral(" mm");
}

}  // namespace qv
