// Clash test settings, their command-line options, and the model-id pattern.
#include <clash_report/clash_report.h>
#include <gtest/gtest.h>
#include <l10n/app_locale.h>
#include <l10n/tr.h>

#include <cstdlib>
#include <string>

#include "model_import/clash_test_spec.h"
#include "model_import/clash_tool_runner.h"
#include "model_import/model_id.h"

namespace qv {
namespace {

// Checks the pieces the importer uses before and around a clash run. It covers the command-line
// options a ClashTestSpec turns into, when a spec counts as the default, which texts isModelId
// accepts, and that the runner's and readers' Turkish messages come out in English as whole
// sentences. Each table test loops over labelled rows under SCOPED_TRACE, so a failing row is
// named by its label. The list helper builds QStringLists from UTF-8 literals, so layer paths with
// Turkish letters reach the spec unchanged.
QStringList list(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* item : items) out << QString::fromUtf8(item);
    return out;
}

// Side-A layers come first as repeated --a flags in their given order, then side-B layers as --b,
// then clearance and contact; an empty layer list adds no flag. Whole numbers keep one decimal
// ("25.0"), and other numbers use their shortest exact form, e.g. 0.1 + 0.2 gives
// "0.30000000000000004".
TEST(ClashTestSpec, Arguments) {
    struct Row {
        const char* name;
        ClashTestSpec spec;
        QStringList arguments;
    };
    const Row rows[] = {
        {"default", ClashTestSpec::defaultSpec(), list({"--clearance-mm", "0.0", "--contact-mm", "1.0"})},
        {"layers of side A in order, then side B",
         {list({"Boru", "Boru::Balast"}), list({"Tekne::Postalar"}), 25.0, 0.5},
         list({"--a", "Boru", "--a", "Boru::Balast", "--b", "Tekne::Postalar", "--clearance-mm", "25.0",
               "--contact-mm", "0.5"})},
        {"side B only, a layer path with spaces and Turkish letters",
         {{}, list({"Donatım::Yangın hattı"}), 2.5, 1.0},
         list({"--b", "Donatım::Yangın hattı", "--clearance-mm", "2.5", "--contact-mm", "1.0"})},
        {"numbers beyond plain whole numbers keep their shortest form",
         {{}, {}, 1e21, 1e-5},
         list({"--clearance-mm", "1e+21", "--contact-mm", "1e-05"})},
        {"a value with many digits",
         {{}, {}, 0.1 + 0.2, 12.5},
         list({"--clearance-mm", "0.30000000000000004", "--contact-mm", "12.5"})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QStringList arguments = row.spec._arguments();
        EXPECT_EQ(arguments, row.arguments);
        // The clash program reads its numbers with strtod: each must come back as the same double.
        const auto clearanceAt = arguments.indexOf(QStringLiteral("--clearance-mm")) + 1;
        // The contact value sits two places after the clearance value because --contact-mm
        // directly follows it in every expected row. The exact == demands a full round trip:
        // "0.30000000000000004" must parse back to 0.1 + 0.2, not to 0.3.
        EXPECT_EQ(std::strtod(arguments[clearanceAt].toLatin1().constData(), nullptr), row.spec.clearanceMm);
        EXPECT_EQ(std::strtod(arguments[clearanceAt + 2].toLatin1().constData(), nullptr),
                  row.spec.contactMm);
    }
}

// The default is no layers on either side, clearance 0 and contact 1.0. -0.0 still counts as
// default because it compares equal to 0.0, while one layer on either side or a changed number
// does not.
TEST(ClashTestSpec, IsDefault) {
    EXPECT_TRUE(ClashTestSpec::defaultSpec().isDefault());
    EXPECT_TRUE((ClashTestSpec{{}, {}, -0.0, 1.0}).isDefault());
    EXPECT_FALSE((ClashTestSpec{list({"Boru"}), {}, 0.0, 1.0}).isDefault());
    EXPECT_FALSE((ClashTestSpec{{}, list({"Boru"}), 0.0, 1.0}).isDefault());
    EXPECT_FALSE((ClashTestSpec{{}, {}, 0.5, 1.0}).isDefault());
    EXPECT_FALSE((ClashTestSpec{{}, {}, 0.0, 1.5}).isDefault());
}

// Only the 36-character lower-case 8-4-4-4-12 hex form passes. Upper case, missing hyphens, one
// digit too few or too many, a trailing newline, a path-like text, a slash in place of a hyphen, a
// non-hex letter such as g, and the empty string are all refused.
TEST(ModelId, LowerCaseHyphenatedUuidOnly) {
    const std::pair<const char*, bool> rows[] = {
        {"0f5e3c1a-9b7d-4e2f-8a6c-1d2e3f4a5b6c", true},   {"00000000-0000-0000-0000-000000000000", true},
        {"0F5E3C1A-9B7D-4E2F-8A6C-1D2E3F4A5B6C", false},  // upper case
        {"0f5e3c1a9b7d4e2f8a6c1d2e3f4a5b6c", false},      // no hyphens
        {"0f5e3c1a-9b7d-4e2f-8a6c-1d2e3f4a5b6", false},   // one digit short
        {"0f5e3c1a-9b7d-4e2f-8a6c-1d2e3f4a5b6c0", false}, {"0f5e3c1a-9b7d-4e2f-8a6c-1d2e3f4a5b6c\n", false},
        {"../../../../etc/passwd-xxxxxxxxxxxxxx", false}, {"0f5e3c1a-9b7d-4e2f-8a6c/1d2e3f4a5b6c", false},
        {"0f5e3c1a-9b7d-4e2f-8a6g-1d2e3f4a5b6c", false},  {"", false},
    };
    for (const auto& [text, valid] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(isModelId(QString::fromUtf8(text)), valid);
    }
}

// The texts of the clash readers and the runner read in English as whole sentences, also when one is
// the group of another (the runner's prefix around a reader's message around a key path).
TEST(ClashTexts, EnglishRows) {
    // Switches to English for the single tr call only and then sets Turkish again rather than
    // restoring whatever was in force, so each row and the tests after this one run in Turkish.
    const auto english = [](const char* turkish) {
        AppLocale::instance().setLanguage(AppLanguage::en);
        const std::string result = tr(QString::fromUtf8(turkish)).toStdString();
        AppLocale::instance().setLanguage(AppLanguage::tr);
        return result;
    };
    // Composite rows check that every layer of a nested message is translated where it sits: the
    // runner's prefix, the reader's message inside it, and the data after it. Key paths such as
    // clashes[12].distance_mm and numbers such as 1025 pass through unchanged.
    const std::pair<const char*, const char*> rows[] = {
        {kClashToolNotFound, "Clash tool not found (importer/kvclash)."},
        {"Çakışma testi iptal edildi.", "The clash test was cancelled."},
        {"Çakışma aracı başlatılamadı: No such file or directory",
         "The clash tool could not be started: No such file or directory"},
        {"Çakışma aracı beklenmedik biçimde durdu (kod 9).", "The clash tool stopped unexpectedly (code 9)."},
        {"Çakışma raporu okunamadı: clashes.json beklenen yapıda değil: clashes[12].distance_mm: sayı "
         "bekleniyordu",
         "The clash report could not be read: clashes.json does not have the expected structure: "
         "clashes[12].distance_mm: a number was expected"},
        {"Çakışma raporu okunamadı: çakışma raporu beklenen yapıda değil: summary.contact_pairs: tam sayı "
         "bekleniyordu",
         "The clash report could not be read: the clash report does not have the expected structure: "
         "summary.contact_pairs: an integer was expected"},
        {"Çakışma raporu okunamadı: Desteklenmeyen çakışma raporu biçimi: 2",
         "The clash report could not be read: Unsupported clash report format: 2"},
        {"Çakışma raporu okunamadı: clashes.json: point_first_mm üç değer içermeli",
         "The clash report could not be read: clashes.json: point_first_mm must hold three values"},
        {"Çakışma raporu okunamadı: Çakışma raporu çok büyük (1025 MB)",
         "The clash report could not be read: The clash report is too large (1025 MB)"},
        {"clashes.json: çakışma var olmayan bir kurala işaret ediyor",
         "clashes.json: a clash refers to a rule that does not exist"},
        {"clashes.json: bilinmeyen çakışma türü: scrape", "clashes.json: unknown clash kind: scrape"},
        {"clashes.json bir nesne değil", "clashes.json is not an object"},
        {"çakışma raporu bir nesne değil", "the clash report is not an object"},
    };
    for (const auto& [turkish, expected] : rows) {
        SCOPED_TRACE(turkish);
        EXPECT_EQ(english(turkish), expected);
    }
    // With all four counts set to different values, warnings() gives one text per count in the
    // order mesh-less, approximate, incomplete, hidden. A count of 1 checks the singular form ("1
    // SubD object was").
    ClashSummary summary;
    summary.objectsWithoutMesh = 3;
    summary.approximateObjects = 1;
    summary.incompleteObjects = 2;
    summary.hiddenObjects = 4;
    std::vector<std::string> warnings;
    for (const QString& warning : summary.warnings())
        warnings.push_back(english(warning.toUtf8().constData()));
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "3 objects were left out of the clash analysis because they have no mesh.",
                  "1 SubD object was left out of the analysis because it only has a coarse mesh.",
                  "2 objects have incomplete meshes; clashes on the missing faces are not seen.",
                  "4 hidden objects were left out of the analysis."}));
}

}  // namespace
}  // namespace qv
