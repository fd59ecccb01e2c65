#include <measure/mm_text.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace qv {

QString fixedText(double value, int decimals) {
    if (!std::isfinite(value) || decimals < 0 || decimals > 20)
        return QString::number(value, 'f', std::max(decimals, 0));
    // The exact decimal expansion of the double, rounded here by hand: a value exactly halfway goes
    // away from zero, which the library's formatting (halfway to even) does not do. "%f" ignores the
    // process locale's separator only in the C locale, so the digits are taken one by one.
    // A double m * 2^e (m in [0.5, 1), 53 bits) has at most 53 - e fraction digits, and every finite
    // double at most 1074; asking for no more than that keeps the expansion exact and cheap (labels
    // are formatted on every redraw of the measurements).
    int exponent = 0;
    std::frexp(value, &exponent);
    const int precision = std::clamp(53 - exponent, decimals + 1, 1100);
    char exact[1500];
    const int length = std::snprintf(exact, sizeof exact, "%.*f", precision, std::fabs(value));
    if (length <= 0 || length >= int(sizeof exact)) return QString::number(value, 'f', decimals);
    std::string digits;  // all digits, without the separator
    int pointAt = -1;    // number of integer digits
    for (int i = 0; i < length; ++i) {
        const char c = exact[i];
        if (c >= '0' && c <= '9')
            digits.push_back(c);
        else if (pointAt < 0)
            pointAt = int(digits.size());
    }
    if (pointAt < 0) pointAt = int(digits.size());
    const std::size_t keep = std::size_t(pointAt + decimals);
    const char next = keep < digits.size() ? digits[keep] : '0';
    const bool roundUp = next >= '5';  // '5' followed by anything, the exact tie included, goes up
    digits.resize(keep);
    if (roundUp) {
        int i = int(digits.size()) - 1;
        while (i >= 0 && digits[std::size_t(i)] == '9') digits[std::size_t(i--)] = '0';
        if (i >= 0)
            ++digits[std::size_t(i)];
        else {
            digits.insert(digits.begin(), '1');
            ++pointAt;
        }
    }
    std::string text = digits.substr(0, std::size_t(pointAt));
    if (text.empty()) text = "0";
    if (decimals > 0) text += "." + digits.substr(std::size_t(pointAt));
    const bool zero = text.find_first_not_of("0.") == std::string::npos;
    if (std::signbit(value) && !zero) text.insert(text.begin(), '-');
    return QString::fromStdString(text);
}

QString mmText(double millimetres) {
    return fixedText(millimetres, 1) + QStringLiteral(" mm");
}

}  // namespace qv
