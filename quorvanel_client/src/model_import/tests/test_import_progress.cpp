/*
 * Tests the process-free side of import output: ImportProgress::parse turning one stage line into
 * a stage and counts, parseError pulling the message from an error line, and label and fraction
 * for display together with text form, equality and hash. They also test
 * detail::OutputLineSplitter, which turns raw output chunks into decoded lines. Each case builds
 * its input inline and compares the result directly, mostly through tables of named rows reported
 * with SCOPED_TRACE.
 */
#include "model_import/import_progress.h"
#include "output_line_splitter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace qv {
namespace {

// Value that counts saturate to when they do not fit in int64.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(ImportProgress, ParsesProgressLines) {
    struct Row {
        const char* name;
        std::string line;
        std::optional<ImportProgress> expected;
    };
    // Rows pin the count rules: fractions are cut (12.7 gives 12); negative, text and bool counts
    // give 0; anything above int64 max, including values beyond double range such as 1e400 or a 1
    // followed by 400 zeros, saturates to kMax, while negative overflow gives 0 and underflow such
    // as 1e-400 gives 0. A huge number inside a string is never a count. The line must be a JSON
    // object beginning at its first character and must name a known stage other than starting;
    // nesting 100000 levels deep makes the line rejected.
    const Row rows[] = {
        {"counts cut to integers", R"({"stage":"meshing","done":12.7,"total":40})",
         ImportProgress{ImportStage::meshing, 12, 40}},
        {"no counts", R"({"stage":"writing"})", ImportProgress{ImportStage::writing, 0, 0}},
        {"negative and text counts", R"({"stage":"clash","done":-3,"total":"9"})",
         ImportProgress{ImportStage::clash, 0, 0}},
        {"bool is not a number", R"({"stage":"reading","done":true,"total":2})",
         ImportProgress{ImportStage::reading, 0, 2}},
        {"huge counts saturate", R"({"stage":"meshing","done":1e300,"total":18446744073709551615})",
         ImportProgress{ImportStage::meshing, kMax, kMax}},
        {"counts beyond a double saturate", R"({"stage":"meshing","done":1e400,"total":-1E+400})",
         ImportProgress{ImportStage::meshing, kMax, 0}},
        {"400 digits saturate", "{\"stage\":\"writing\",\"done\":1" + std::string(400, '0') + ",\"total\":3}",
         ImportProgress{ImportStage::writing, kMax, 3}},
        {"just beyond the largest double",
         R"({"stage":"clash","done":1.8e308,"total":17976931348623157e292})",
         ImportProgress{ImportStage::clash, kMax, kMax}},
        {"tiny counts are 0", R"({"stage":"clash","done":1e-400,"total":0.000e999999999999999999})",
         ImportProgress{ImportStage::clash, 0, 0}},
        {"huge number inside a text is left alone",
         R"({"stage":"reading","done":"1e400","total":2,"n":"-5e999"})",
         ImportProgress{ImportStage::reading, 0, 2}},
        {"escaped quote before a huge number", R"({"stage":"reading","note":"a\"b","done":1e400})",
         ImportProgress{ImportStage::reading, kMax, 0}},
        {"leading zero stays malformed", R"({"stage":"reading","done":01e400})", std::nullopt},
        {"nested too deeply",
         "{\"stage\":\"reading\",\"deep\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
         std::nullopt},
        {"extra keys are ignored", R"({"stage":"reading","file":"a.3dm","error":"x"})",
         ImportProgress{ImportStage::reading, 0, 0}},
        {"leading blank", R"( {"stage":"reading"})", std::nullopt},
        {"unknown stage", R"({"stage":"starting"})", std::nullopt},
        {"stage not a text", R"({"stage":3})", std::nullopt},
        {"not an object", R"(["stage","reading"])", std::nullopt},
        {"not JSON", R"({stage: reading})", std::nullopt},
        {"free text", "reading file", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Comparing the optionals also checks that rejected lines give nullopt.
        EXPECT_EQ(ImportProgress::parse(QString::fromStdString(row.line)), row.expected);
    }
}

// Unlike parse, parseError accepts blanks around the object; it needs a string "error" member,
// keeps it even when another member overflows a double, and rejects deep nesting.
TEST(ImportProgress, ParsesErrorLines) {
    EXPECT_EQ(ImportProgress::parseError(QStringLiteral(R"({"error":"Dosya açılamadı"})")),
              QStringLiteral("Dosya açılamadı"));
    EXPECT_EQ(ImportProgress::parseError(QStringLiteral(R"(  {"error":"x"} )")), QStringLiteral("x"));
    EXPECT_EQ(ImportProgress::parseError(QStringLiteral(R"({"error":5})")), std::nullopt);
    EXPECT_EQ(ImportProgress::parseError(QStringLiteral(R"({"stage":"reading"})")), std::nullopt);
    EXPECT_EQ(ImportProgress::parseError(QStringLiteral("error: x")), std::nullopt);
    EXPECT_EQ(ImportProgress::parseError(QStringLiteral(R"({"error":"x","code":1e400})")),
              QStringLiteral("x"));
    const QString deep = QStringLiteral("{\"error\":\"x\",\"deep\":") + QString(100000, u'[') +
                         QString(100000, u']') + QStringLiteral("}");
    EXPECT_EQ(ImportProgress::parseError(deep), std::nullopt);
}

// fraction is done divided by total, clamped to 1.0 when done exceeds total (50/40), and absent
// when total is 0; the label appends "done / total" for meshing, writing and clash but not for
// reading or starting.
TEST(ImportProgress, LabelsAndFractions) {
    struct Row {
        ImportProgress progress;
        const char* label;
        std::optional<double> fraction;
    };
    const Row rows[] = {
        {{ImportStage::starting, 0, 0}, "Başlatılıyor", std::nullopt},
        {{ImportStage::reading, 5, 10}, "Dosya okunuyor", 0.5},
        {{ImportStage::meshing, 12, 40}, "Nesneler işleniyor 12 / 40", 0.3},
        {{ImportStage::writing, 0, 0}, "Model yazılıyor 0 / 0", std::nullopt},
        {{ImportStage::clash, 50, 40}, "Çakışma analizi 50 / 40", 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(row.progress.label(), QString::fromUtf8(row.label));
        EXPECT_EQ(row.progress.fraction(), row.fraction);
    }
}

// Equal values must hash alike, since the hash is used together with equality.
TEST(ImportProgress, TextFormEqualityAndHash) {
    const ImportProgress a{ImportStage::meshing, 12, 40};
    const ImportProgress b{ImportStage::meshing, 12, 40};
    EXPECT_EQ(a.toString(), QStringLiteral("ImportProgress(meshing, 12/40)"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<ImportProgress>{}(a), std::hash<ImportProgress>{}(b));
    EXPECT_NE(a, (ImportProgress{ImportStage::writing, 12, 40}));
}

// A CR and an LF split across chunks make a single break; a lone CR or LF also ends a line, the
// empty line between two LFs is kept, and finish() returns the unterminated tail "five".
TEST(OutputLineSplitter, SplitsAtEveryKindOfLineBreakAcrossChunks) {
    detail::OutputLineSplitter splitter;
    QStringList lines;
    lines += splitter.feed("one\r");           // CR at the end of a chunk ...
    lines += splitter.feed("\ntwo\r\nthree");  // ... and its LF at the start of the next: one break
    lines += splitter.feed("\rfour\n\nfive");
    lines += splitter.finish();
    EXPECT_EQ(lines, (QStringList{"one", "two", "three", "four", "", "five"}));
}

// Chunks as the child's output arrives, and the lines they make, the last from finish().
TEST(OutputLineSplitter, CutOffCharactersAreReplacedAndNothingAfterThemIsLost) {
    // U+FFFD, the character that replaces undecodable bytes.
    const QString bad(QChar::ReplacementCharacter);
    // An incomplete sequence turns into one replacement per held byte, whether the output ends
    // (three of four bytes give three U+FFFD) or the next chunk does not continue it, and the text
    // after it is kept; a sequence completed across three chunks decodes normally.
    const struct {
        const char* name;
        std::vector<QByteArray> chunks;
        QStringList lines;
    } rows[] = {
        {"cut off by the end of the output", {QByteArray("son \xC5", 5)}, {"son " + bad}},
        {"three of four bytes at the end", {QByteArray("a\xF0\x9F\x98", 4)}, {"a" + bad + bad + bad}},
        {"cut off before a line feed in the next chunk",
         {QByteArray("bir\xC5", 4), QByteArray("\niki", 4)},
         {"bir" + bad, "iki"}},
        {"cut off before a letter in the next chunk",
         {QByteArray("a\xC5", 2), QByteArray("xyz\n", 4)},
         {"a" + bad + "xyz"}},
        {"a four-byte character in three chunks",
         {QByteArray("a\xF0\x9F", 3), QByteArray("\x98", 1), QByteArray("\x80z", 2)},
         {QStringLiteral("a") + QString::fromUtf8("\xF0\x9F\x98\x80") + "z"}},
        {"stray continuation bytes at a chunk end", {QByteArray("a\x80\x80\x80", 4), QByteArray("b", 1)},
         {"a" + bad + bad + bad + "b"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        detail::OutputLineSplitter splitter;
        QStringList lines;
        for (const QByteArray& chunk : row.chunks) lines += splitter.feed(chunk);
        // finish() returns whatever is still held, including a trailing incomplete sequence.
        lines += splitter.finish();
        EXPECT_EQ(lines, row.lines);
    }
}

// "\xC5" is held back until "\x9F" completes it in the next chunk; "\xFF", never valid in UTF-8,
// becomes a single replacement.
TEST(OutputLineSplitter, DecodesUtf8SplitAcrossChunksAndReplacesMalformedBytes) {
    detail::OutputLineSplitter splitter;
    QStringList lines;
    lines += splitter.feed(QByteArray("Kar\xC5", 4));  // "ş" split between two chunks
    lines += splitter.feed(QByteArray("\x9F\n\xFF ok\n", 7));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Karş"), QString(QChar::ReplacementCharacter) + " ok"}));
}

TEST(OutputLineSplitter, EndlessLineKeepsItsEnd) {
    // A child that writes megabytes without a line break: only the end of the line is kept, both
    // while it grows and when it finally ends, with or without a break.
    const qsizetype max = detail::OutputLineSplitter::kMaxLineLength;
    for (const bool withBreak : {true, false}) {
        SCOPED_TRACE(withBreak);
        detail::OutputLineSplitter splitter;
        QStringList lines;
        // 50 chunks of 10000 letters cycle from 'a'; the last chunk, number 49, is 'a' + 49 % 26 =
        // 'x', so the kept end reads "...xxxson".
        for (int chunk = 0; chunk < 50; ++chunk) lines += splitter.feed(QByteArray(10000, char('a' + chunk % 26)));
        lines += splitter.feed(withBreak ? "son\nnext\n" : "son");
        lines += splitter.finish();
        // The overlong line comes back once, cut, and never as several pieces; with a break,
        // "next" follows as its own line.
        ASSERT_EQ(lines.size(), withBreak ? 2 : 1);
        // 500003 characters went in, but exactly max come out.
        EXPECT_EQ(lines[0].size(), max);
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral("xxxxxxxxson")));
        if (withBreak) {
            EXPECT_EQ(lines[1], QStringLiteral("next"));
        }
    }
}

}  // namespace
}  // namespace qv
