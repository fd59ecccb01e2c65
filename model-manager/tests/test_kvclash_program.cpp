// kvclash as a program: the report's bytes, console lines, exit codes and failure texts.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "command_line.h"
#include "package_fixture.h"
#include "program.h"

namespace kv::kvclash {
namespace {

using model::test::TempFolder;

// Appends a two-character tail to a fixed 34-character prefix, so "c8" gives the 36-character
// ...0000000000c8; the parse result is dereferenced, so the tail must be two hex digits.
model::Uuid id(const char* tail) { return *model::parse_uuid(std::string("00000000-0000-4000-8000-0000000000") + tail); }

// Two boxes on two root layers whose nearest points are one corner and one edge end, 15.625 mm apart.
void write_pair(const std::filesystem::path& folder, const char* model_tail = "c8") {
    // Box a spans 0 to 125 mm on each axis and box b starts at x = 140.625 with y and z at 125, so
    // the nearest points are (125, 125, 125) and (140.625, 125, 125), 140.625 − 125 = 15.625
    // apart, a value exact in binary that the report can print exactly.
    shipgen::PackageInfo info;
    info.model_id = id(model_tail);
    // A non-ASCII source name checks that the console line carries it byte for byte.
    info.source_file_name = "çift.3dm";
    info.layers = {{"Tekne", std::nullopt, {1, 1, 1, 255}, true}, {"Boru", std::nullopt, {2, 2, 2, 255}, true}};
    shipgen::PackageWriter w(folder, info);
    auto a = model::test::box_object("Sac", {0, 0, 0}, 125, 0);
    a.id = id("01");
    w.add(a);
    auto b = model::test::box_object("Boru", {140.625, 125, 125}, 125, 1);
    b.id = id("02");
    w.add(b);
    w.finish();
}

// With clearance 20 mm and contact 0.5 mm, the 15.625 mm gap counts as one clearance violation and
// neither a contact nor a penetration; the whole report is compared byte for byte, including key
// order, float forms such as 20.0 and the absence of a final line feed.
TEST(KvclashProgram, OnePackageReportBytes) {
    TempFolder work;
    write_pair(work.path() / "p");
    const std::string report = (work.path() / "r.json").string();
    std::ostringstream out, err;
    ASSERT_EQ(program_main({(work.path() / "p").string(), "--clearance-mm", "20", "--contact-mm", "0.5", "--output",
                            report},
                           out, err),
              0)
        << err.str();
    EXPECT_EQ(model::test::read_bytes(report),
              "{\n"
              "  \"format\": 1,\n"
              "  \"model_id\": \"00000000-0000-4000-8000-0000000000c8\",\n"
              "  \"contact_tolerance_mm\": 0.5,\n"
              "  \"mesh_deviation_mm\": 0.0,\n"
              "  \"rules\": [\n"
              "    {\n"
              "      \"a\": \"Tekne\",\n"
              "      \"b\": \"Boru\",\n"
              "      \"clearance_mm\": 20.0\n"
              "    }\n"
              "  ],\n"
              "  \"clashes\": [\n"
              "    {\n"
              "      \"rule\": 0,\n"
              "      \"kind\": \"clearance\",\n"
              "      \"first\": \"00000000-0000-4000-8000-000000000001\",\n"
              "      \"second\": \"00000000-0000-4000-8000-000000000002\",\n"
              "      \"distance_mm\": 15.625,\n"
              "      \"exact\": false,\n"
              "      \"point_first_mm\": [\n"
              "        125.0,\n"
              "        125.0,\n"
              "        125.0\n"
              "      ],\n"
              "      \"point_second_mm\": [\n"
              "        140.625,\n"
              "        125.0,\n"
              "        125.0\n"
              "      ]\n"
              "    }\n"
              "  ],\n"
              "  \"summary\": {\n"
              "    \"analysed_objects\": 2,\n"
              "    \"hidden_objects\": 0,\n"
              "    \"objects_without_mesh\": 0,\n"
              "    \"approximate_objects\": 0,\n"
              "    \"incomplete_objects\": 0,\n"
              "    \"candidate_pairs\": 1,\n"
              "    \"contact_pairs\": 0,\n"
              "    \"exact_checks\": 0,\n"
              "    \"mesh_penetrations_rejected\": 0,\n"
              "    \"penetrations\": 0,\n"
              "    \"clearance_violations\": 1\n"
              "  }\n"
              "}");
    const std::string text = out.str();
    // rfind with position 0 is a starts-with test: the text after "süre" holds a run time that
    // varies, so only the lines before it are fixed, each label padded to eleven columns.
    EXPECT_EQ(text.rfind("model      çift.3dm (2 nesne)\n"
                         "çakışma    0 delip geçme, 1 açıklık ihlali (1 kural, 2 nesne, 1 aday çift, 0 temas)\n"
                         "süre       ",
                         0),
              0u)
        << text;
    // The last line is the eleven-character label "rapor      ", the path and one line feed, hence
    // report.size() + 12 bytes from the end.
    EXPECT_EQ(text.substr(text.size() - report.size() - 12), "rapor      " + report + "\n");
}

// One layer and one box with no rule options: nothing is paired, so both arrays are empty and
// every summary counter is zero.
TEST(KvclashProgram, NoRulesGivesEmptyArraysAndZeroCounters) {
    TempFolder work;
    shipgen::PackageInfo info;
    info.layers = {{"Tek", std::nullopt, {1, 1, 1, 255}, true}};
    {
        // The inner scope ends the writer's lifetime before program_main opens the package.
        shipgen::PackageWriter w(work.path() / "p", info);
        w.add(model::test::box_object("Sac", {0, 0, 0}, 125, 0));
        w.finish();
    }
    const std::string report = (work.path() / "r.json").string();
    std::ostringstream out, err;
    ASSERT_EQ(program_main({(work.path() / "p").string(), "--output", report}, out, err), 0);
    const auto json = nlohmann::ordered_json::parse(model::test::read_bytes(report));
    EXPECT_EQ(json["rules"], nlohmann::ordered_json::array());
    EXPECT_EQ(json["clashes"], nlohmann::ordered_json::array());
    // Every counter present, whatever its key, must be zero; the key names the one that fails.
    for (const auto& [key, value] : json["summary"].items()) EXPECT_EQ(value, 0) << key;
    // Parsing cannot tell "[]" from an empty array spread over lines, so the raw bytes are
    // searched for the compact form.
    EXPECT_NE(model::test::read_bytes(report).find("\"rules\": [],\n"), std::string::npos);
}

// With two packages the top level holds first_model, second_model, clearance_mm and first_layers
// in place of model_id and rules; both packages share object IDs and differ only in their model
// ID.
TEST(KvclashProgram, TwoPackageReportKeyOrder) {
    TempFolder work;
    write_pair(work.path() / "a", "c8");
    write_pair(work.path() / "b", "c9");
    const std::string report = (work.path() / "r.json").string();
    std::ostringstream out, err;
    ASSERT_EQ(program_main({(work.path() / "a").string(), (work.path() / "b").string(), "--a", "Tekne", "--a", "Tekne",
                            "--output", report, "--quiet"},
                           out, err),
              0)
        << err.str();
    const auto json = nlohmann::ordered_json::parse(model::test::read_bytes(report));
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "first_model", "second_model", "contact_tolerance_mm",
                                              "clearance_mm", "first_layers", "clashes", "summary"}));
    // A repeated --a keeps both entries, in the order given.
    EXPECT_EQ(json["first_layers"], nlohmann::ordered_json::array({"Tekne", "Tekne"}));
    EXPECT_EQ(json["first_model"], "00000000-0000-4000-8000-0000000000c8");
    // Without --clearance-mm the clearance is written as 0.0.
    EXPECT_NE(model::test::read_bytes(report).find("\"clearance_mm\": 0.0,\n"), std::string::npos);
}

// The folder "yok" does not exist, so the report cannot be created; the write comes after the
// summary lines, so those print, the "rapor" line does not, and the exit code is 1.
TEST(KvclashProgram, ReportWriteFailureAfterTheSummary) {
    TempFolder work;
    write_pair(work.path() / "p");
    const std::string report = (work.path() / "yok" / "r.json").string();
    std::ostringstream out, err;
    EXPECT_EQ(program_main({(work.path() / "p").string(), "--output", report}, out, err), 1);
    // The failure text is the path, ": ", the OS message and "(os error N)".
    EXPECT_EQ(err.str(), report + ": No such file or directory (os error 2)\n");
    EXPECT_NE(out.str().find("süre       "), std::string::npos);
    EXPECT_EQ(out.str().find("rapor"), std::string::npos);
}

// Each row runs through run_kvclash_program, which yields the exit code and both streams as a
// caller would see them.
TEST(KvclashProgram, ExitCodesAndStreams) {
    // The runs need KVCLASH_EXE; ASSERT ends the test at once when it is unset.
    ASSERT_NE(std::getenv("KVCLASH_EXE"), nullptr);
    TempFolder work;
    write_pair(work.path() / "p");
    const std::string p = "'" + (work.path() / "p").string() + "'";
    const std::string missing = (work.path() / "yok").string();
    const std::string usage = kUsage;
    // Usage errors print their own line, a blank line and the usage text, while a missing package
    // prints only the read error; in the "three packages" row a, b and c do not exist, yet only
    // the usage appears, so the count is refused before any path is read.
    const struct {
        const char* name;
        std::string args;
        int exit_code;
        std::string err;
    } rows[] = {
        {"no arguments", "", 1, usage + "\n"},
        {"three packages", "a b c", 1, usage + "\n"},
        {"negative number", p + " --contact-mm -2", 1, "--contact-mm negatif olmayan bir sayı ister.\n\n" + usage + "\n"},
        {"unknown option", p + " --hızlı", 1, "bilinmeyen seçenek: --hızlı\n\n" + usage + "\n"},
        {"missing package", "'" + missing + "'", 1,
         missing + ": paket okunamadı: No such file or directory (os error 2)\n"},
        {"success", p + " --quiet", 0, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const model::test::ProgramRun r = model::test::run_kvclash_program(work.path(), row.args);
        EXPECT_EQ(r.exit_code, row.exit_code);
        EXPECT_EQ(r.err, row.err);
        if (row.exit_code == 0) {
            EXPECT_EQ(r.out.rfind("model      çift.3dm (2 nesne)\n", 0), 0u) << r.out;
        } else if (row.name != std::string("missing package")) {
            EXPECT_EQ(r.out, "");
        }
    }
}

// The program restarts itself with its own malloc setting added to the caller's tunables, or keeps the
// caller's choice of that setting; the run is the same either way.
TEST(KvclashProgram, SameRunWithAnyCallerTunables) {
    // The four runs cover an unset variable, an unrelated malloc tunable and both values of
    // glibc.malloc.hugetlb; each output up to "süre" must equal the first one.
    TempFolder work;
    write_pair(work.path() / "p");
    const std::string p = "'" + (work.path() / "p").string() + "'";
    // The caller's value, or its absence, is kept so it can be put back after the loop, since
    // setenv changes the whole test process.
    const char* saved = std::getenv("GLIBC_TUNABLES");
    const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
    std::optional<std::string> first_out;
    for (const char* tunables : {static_cast<const char*>(nullptr), "glibc.malloc.check=0",
                                 "glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=1"}) {
        SCOPED_TRACE(tunables ? tunables : "(unset)");
        if (tunables) {
            ::setenv("GLIBC_TUNABLES", tunables, 1);
        } else {
            ::unsetenv("GLIBC_TUNABLES");
        }
        const model::test::ProgramRun r = model::test::run_kvclash_program(work.path(), p + " --quiet");
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, "");
        // The run time after "süre" differs between runs, so it is cut off before comparing.
        const std::string out = r.out.substr(0, r.out.find("süre"));
        if (!first_out) first_out = out;
        EXPECT_EQ(out, *first_out);
    }
    if (before) {
        ::setenv("GLIBC_TUNABLES", before->c_str(), 1);
    } else {
        ::unsetenv("GLIBC_TUNABLES");
    }
}

TEST(KvclashProgram, QuietChangesNothingOnStandardOutput) {
    TempFolder work;
    write_pair(work.path() / "p");
    std::ostringstream out1, err1, out2, err2;
    ASSERT_EQ(program_main({(work.path() / "p").string()}, out1, err1), 0);
    ASSERT_EQ(program_main({(work.path() / "p").string(), "--quiet"}, out2, err2), 0);
    // Cuts each output at "süre", where the varying run time begins.
    const auto without_time = [](std::string s) { return s.substr(0, s.find("süre")); };
    EXPECT_EQ(without_time(out1.str()), without_time(out2.str()));
    EXPECT_EQ(err1.str(), "");  // a run under 2 s prints no progress
}

}  // namespace
}  // namespace kv::kvclash
