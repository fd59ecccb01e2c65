// Number texts of the report and the console.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "number_format.h"

namespace kv::kvclash {
namespace {

// name labels the row in the trace; expected is the exact text the function must return.
struct Row {
    const char* name;
    double value;
    const char* expected;
};

// report_number prints the fewest digits that read back to the same double and keeps ".0" on whole
// values; the rows from 0.00001 to 9999999999999998.0 print as plain decimals and those outside in
// exponent form, with no "+" or leading zeros in the exponent; NaN and both infinities become
// null.
TEST(NumberFormat, ReportNumbers) {
    const double inf = std::numeric_limits<double>::infinity();
    const Row rows[] = {
        {"zero", 0.0, "0.0"},
        {"negative zero", -0.0, "-0.0"},
        {"one", 1.0, "1.0"},
        {"whole", 10.0, "10.0"},
        {"half", 12.5, "12.5"},
        {"decimals", 12.345, "12.345"},
        {"lowest plain", 0.00001, "0.00001"},
        {"below plain", 1e-6, "1e-6"},
        {"small with digits", 1.5e-7, "1.5e-7"},
        {"largest plain", 9999999999999998.0, "9999999999999998.0"},
        {"first exponent", 1e16, "1e16"},
        {"big with digits", 123456789012345680.0, "1.2345678901234568e17"},
        {"shortest third", 1.0 / 3.0, "0.3333333333333333"},
        {"tenth", 0.1, "0.1"},
        {"negative", -2.5, "-2.5"},
        {"negative small", -1e-300, "-1e-300"},
        {"denormal", 5e-324, "5e-324"},
        {"max", 1.7976931348623157e308, "1.7976931348623157e308"},
        {"nan", std::nan(""), "null"},
        {"infinity", inf, "null"},
        {"negative infinity", -inf, "null"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(report_number(row.value), row.expected);
    }
}

TEST(NumberFormat, ReportNumbersRoundTripWithFewestDigits) {
    // The fixed seed 42 keeps the 20000 values the same on every run.
    std::mt19937_64 rng(42);
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t bits = rng();
        double x;
        std::memcpy(&x, &bits, 8);
        // Odd iterations keep raw bit patterns of any exponent; even ones use n / 7 scaled by 2 to
        // a power from −40 to 39, which puts many values in the plain decimal range.
        if (i % 2 == 0) x = std::ldexp(static_cast<double>(rng() % 1000000) / 7.0, static_cast<int>(rng() % 80) - 40);
        // Bit patterns for NaN and infinity are skipped, since their text is null.
        if (!std::isfinite(x)) continue;
        const std::string text = report_number(x);
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), x) << text;
        ASSERT_EQ(text.find('+'), std::string::npos) << text;
        // One significant digit fewer never reads back the same: the text is the shortest.
        const auto e = text.find('e');
        std::string mantissa = text.substr(0, e);
        std::string digits;
        for (char c : mantissa) {
            if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
        }
        // Leading and trailing zeros are dropped to count significant digits, e.g. "0.00001" and
        // "10.0" both count as one digit.
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        if (digits.size() > 1) {
            char shorter[64];
            // %.*e prints one digit before the point plus the precision, so a precision of digits
            // − 2 gives one significant digit fewer; e.g. "12.345" has five digits, and precision
            // 3 prints four.
            std::snprintf(shorter, sizeof shorter, "%.*e", static_cast<int>(digits.size()) - 2, x);
            ASSERT_NE(std::strtod(shorter, nullptr), x) << text;
        }
    }
}

TEST(NumberFormat, OneDecimalRoundsTheExactValueTiesToEven) {
    const Row rows[] = {
        {"down", 12.34, "12.3"},  {"tie to even down", 0.25, "0.2"}, {"tie to even up", 0.75, "0.8"},
        {"tie 1.25", 1.25, "1.2"}, {"below tie", 0.35, "0.3"},        {"above tie", 0.45, "0.5"},
        {"just above tie", 0.05, "0.1"}, {"whole", 12.0, "12.0"},     {"zero", 0.0, "0.0"},
        {"large", 123456.78, "123456.8"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(one_decimal(row.value), row.expected);
    }
}

// plain_number drops the ".0" on whole values and never uses an exponent, e.g. 1e-7 prints seven
// decimals and 1e20 all 21 digits.
TEST(NumberFormat, PlainNumbers) {
    const Row rows[] = {
        {"whole", 10.0, "10"},     {"half", 2.5, "2.5"},       {"twenty five", 25.0, "25"},
        {"zero", 0.0, "0"},        {"small", 1e-7, "0.0000001"}, {"big", 1e20, "100000000000000000000"},
        {"decimals", 12.34, "12.34"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(plain_number(row.value), row.expected);
    }
}

}  // namespace
}  // namespace kv::kvclash
