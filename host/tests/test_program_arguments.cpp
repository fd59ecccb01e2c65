/*
 * Checks ProgramArguments row by row: each argv starts with the program name, and the result must
 * list only the later arguments, in order, as UTF-8 strings.
 */
#include <gtest/gtest.h>

#include "program_arguments.h"

namespace quorvanel_host {
namespace {

TEST(ProgramArguments, ArgumentsAfterTheProgramNameAsUtf8) {
    struct Row {
        const char* name;
        std::vector<const char*> argv;
        std::vector<std::string> expected;
    };
    const std::vector<Row> rows = {
        {"no arguments", {"quorvanel_client"}, {}},
        {"one path", {"quorvanel_client", "/tmp/a.quenmoor"}, {"/tmp/a.quenmoor"}},
        {"Turkish letters kept byte for byte",
         {"quorvanel_client", "/home/ayşe/Gemi İskele ğüşıöç.3dm"},
         {"/home/ayşe/Gemi İskele ğüşıöç.3dm"}},
        {"invalid UTF-8 becomes empty, position kept", {"quorvanel_client", "a\xff\xfe", "b"}, {"", "b"}},
        {"empty argument", {"quorvanel_client", ""}, {""}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The count comes from the vector itself, so argv[0] is counted; an invalid argument must
        // still take a slot, as an empty string.
        EXPECT_EQ(ProgramArguments(int(row.argv.size()), row.argv.data()), row.expected);
    }
}

}  // namespace
}  // namespace quorvanel_host
