/*
 * Formats a value with one decimal and a decimal comma, dropping a zero decimal: 3.96 → 39.6 → 40
 * → "4"; 2.25 → 22.5 → 23 → "2,3".
 */
#include <l10n/number_text.h>

#include <cmath>

namespace qv {

QString oneDecimalText(double value) {
    const double rounded = std::round(value * 10) / 10;
    if (!std::isfinite(rounded)) return QString::number(value);
    const double whole = std::round(rounded);
    // Rounding may leave −0, which reads as 0.
    if (rounded == whole) return QString::number(static_cast<long long>(whole));
    return QString::number(rounded, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace qv
