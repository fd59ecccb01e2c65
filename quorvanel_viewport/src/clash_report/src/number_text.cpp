#include <clash_report/number_text.h>

#include <charconv>

namespace qv {

QString roundTripNumberText(double value) {
    char buffer[64];
    // Without a format argument to_chars gives the shortest text that round-trips, choosing between
    // plain and exponent form by length.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc()) return QStringLiteral("nan");
    QString text = QString::fromLatin1(buffer, end - buffer);
    bool plainWhole = true;
    for (const QChar c : text) {
        if (!(c.isDigit() || c == QLatin1Char('-'))) {
            plainWhole = false;
            break;
        }
    }
    if (plainWhole) text += QStringLiteral(".0");
    return text;
}

}  // namespace qv
