// kvclash's command line: options, values and the failure texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "command_line.h"
#include "heap_pages.h"

namespace kv::kvclash {
namespace {

using Args = std::vector<std::string>;

// strlen counts bytes, so each non-ASCII Turkish letter in the usage adds more than one to 947.
// rfind from position 0 can only match at the start, which makes it a prefix check.
TEST(CommandLine, UsageTextIsExact) {
    EXPECT_EQ(std::strlen(kUsage), 947u);
    EXPECT_EQ(std::string(kUsage).rfind("Kullanım: kvclash <paket-1> [<paket-2>] [seçenekler]\n\n", 0), 0u);
    EXPECT_NE(std::string(kUsage).back(), '\n');
}

// Wrong package counts return the usage alone. Zero packages, three packages, or options with no
// package all count as wrong. A fault in one option puts its own message and a blank line before
// the usage. The last row shows the arguments are checked left to right and the first fault found
// is the one reported.
TEST(CommandLine, Failures) {
    const std::string usage = kUsage;
    const struct {
        const char* name;
        Args args;
        std::string expected;
    } rows[] = {
        {"no arguments", {}, usage},
        {"three packages", {"a", "b", "c"}, usage},
        {"only options", {"--quiet"}, usage},
        {"--a without value", {"p", "--a"}, "--a bir katman yolu ister.\n\n" + usage},
        {"--b without value", {"p", "--b"}, "--b bir katman yolu ister.\n\n" + usage},
        {"--output without value", {"p", "--output"}, "--output bir dosya yolu ister.\n\n" + usage},
        {"negative clearance", {"p", "--clearance-mm", "-1"}, "--clearance-mm negatif olmayan bir sayı ister.\n\n" + usage},
        {"text clearance", {"p", "--clearance-mm", "abc"}, "--clearance-mm negatif olmayan bir sayı ister.\n\n" + usage},
        {"nan clearance", {"p", "--clearance-mm", "nan"}, "--clearance-mm negatif olmayan bir sayı ister.\n\n" + usage},
        {"inf clearance", {"p", "--clearance-mm", "inf"}, "--clearance-mm negatif olmayan bir sayı ister.\n\n" + usage},
        {"overflow", {"p", "--contact-mm", "1e400"}, "--contact-mm negatif olmayan bir sayı ister.\n\n" + usage},
        {"hex", {"p", "--contact-mm", "0x10"}, "--contact-mm negatif olmayan bir sayı ister.\n\n" + usage},
        {"space", {"p", "--contact-mm", " 1"}, "--contact-mm negatif olmayan bir sayı ister.\n\n" + usage},
        {"lone point", {"p", "--contact-mm", "."}, "--contact-mm negatif olmayan bir sayı ister.\n\n" + usage},
        {"last argument", {"p", "--clearance-mm"}, "--clearance-mm negatif olmayan bir sayı ister.\n\n" + usage},
        {"unknown option", {"p", "--clearance"}, "bilinmeyen seçenek: --clearance\n\n" + usage},
        {"double dash", {"p", "--"}, "bilinmeyen seçenek: --\n\n" + usage},
        {"joined value", {"p", "--output=x"}, "bilinmeyen seçenek: --output=x\n\n" + usage},
        {"case matters", {"p", "--Quiet"}, "bilinmeyen seçenek: --Quiet\n\n" + usage},
        {"first failure wins", {"--x", "--a"}, "bilinmeyen seçenek: --x\n\n" + usage},
    };
    // ASSERT stops the test at the first row that yields Options instead of a string, before
    // std::get could throw; SCOPED_TRACE names that row.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = parse_command_line(row.args);
        ASSERT_TRUE(std::holds_alternative<std::string>(result));
        EXPECT_EQ(std::get<std::string>(result), row.expected);
    }
}

// The accepted forms are a sign, a bare leading or trailing point, an exponent and leading zeros.
// 1e-400 underflows to 0 and is kept, while 1e400 is refused in Failures. "-0" passes, but
// EXPECT_EQ finds -0.0 equal to 0.0, so the sign of zero goes unchecked.
TEST(CommandLine, AcceptedNumbers) {
    const struct {
        const char* text;
        double value;
    } rows[] = {{"-0", -0.0}, {"1e3", 1000.0}, {".5", 0.5}, {"5.", 5.0}, {"+2.5E-1", 0.25}, {"1e-400", 0.0}, {"007", 7.0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto result = parse_command_line({"p", "--clearance-mm", row.text});
        ASSERT_TRUE(std::holds_alternative<Options>(result));
        EXPECT_EQ(std::get<Options>(result).clearance_mm, row.value);
    }
    // parse_number itself takes Infinity and NaN, so the refusal of inf and nan in Failures comes
    // from the option's own check, not from number parsing.
    EXPECT_TRUE(std::isinf(*parse_number("Infinity")));
    EXPECT_TRUE(std::isnan(*parse_number("NaN")));
    EXPECT_FALSE(parse_number("1e").has_value());
    EXPECT_FALSE(parse_number("1,5").has_value());
}

// An option that takes a value consumes the next argument even when it begins with dashes. --a and
// --b gather every value, while --output and --contact-mm keep the last one. A single-dash word
// such as -x is taken as a package.
TEST(CommandLine, OptionsAndPackagesInAnyOrder) {
    const auto result = parse_command_line({"--a", "--quiet", "one", "--b", "Boru::Balast", "-x", "--output", "r1.json",
                                            "--a", "Tekne", "--output", "r2.json", "--contact-mm", "2",
                                            "--contact-mm", "0.5"});
    ASSERT_TRUE(std::holds_alternative<Options>(result));
    const Options& o = std::get<Options>(result);
    EXPECT_EQ(o.a_layers, (Args{"--quiet", "Tekne"}));
    EXPECT_EQ(o.b_layers, (Args{"Boru::Balast"}));
    EXPECT_EQ(o.packages, (Args{"one", "-x"}));
    EXPECT_EQ(o.output, std::optional<std::string>("r2.json"));
    EXPECT_EQ(o.contact_mm, 0.5);
    // An option that is never given keeps its default of zero.
    EXPECT_EQ(o.clearance_mm, 0.0);
    EXPECT_FALSE(o.quiet);  // "--quiet" was the value of --a
}

// The program starts with its heap on huge pages unless the caller's tunables choose that setting.
TEST(HeapPages, TunablesToStartWith) {
    // A null pointer stands for an unset variable, and an empty string is treated the same. Any
    // setting already named glibc.malloc.hugetlb, whatever its value or position, yields nullopt.
    // Otherwise the new setting is joined on with a colon.
    const struct {
        const char* current;
        std::optional<std::string> expected;
    } rows[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.check=3", "glibc.malloc.check=3:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", std::nullopt},
        {"glibc.malloc.check=3:glibc.malloc.hugetlb=2", std::nullopt},
        {"glibc.malloc.hugetlb=1:glibc.malloc.check=3", std::nullopt},
        // Only a whole setting name counts.
        {"xglibc.malloc.hugetlb=0", "xglibc.malloc.hugetlb=0:glibc.malloc.hugetlb=1"},
    };
    for (const auto& row : rows) {
        // The ternary keeps a null pointer from being streamed as the trace text.
        SCOPED_TRACE(row.current ? row.current : "(unset)");
        EXPECT_EQ(tunables_with_heap_huge_pages(row.current), row.expected);
    }
}

}  // namespace
}  // namespace kv::kvclash
