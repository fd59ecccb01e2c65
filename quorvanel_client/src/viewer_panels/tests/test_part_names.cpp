// The part search texts: what one record gives, and the whole read by the index's byte ranges, where
// a damaged record costs only its own text.
#include <gtest/gtest.h>
#include <viewer_panels/part_names.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "layer_packages.h"

namespace qv::testing {
namespace {

// Each case feeds one record line to partSearchText and checks only its Turkish fold:
// instance_name, name and the given attribute, taken only from the top-level user_strings object,
// joined by single spaces. "FR44 İskele" becomes "fr44 iskele" and "IŞIK" becomes "ışık",
// following Turkish case rules.
TEST(PartSearchText, InstanceNameNameAndTheNameAttributeFoldedAndTrimmed) {
    // name labels the case in failure output; text is the expected Turkish fold; a null attribute
    // means no attribute is looked up.
    const struct {
        const char* name;
        const char* line;
        std::optional<QString> attribute;
        const char* text;
    } cases[] = {
        {"all three", R"({"instance_name":"Blok B12","name":"FR44 İskele","user_strings":{"Poz":"P-17"}})",
         QStringLiteral("Poz"), "blok b12 fr44 iskele p-17"},
        {"no attribute given",
         R"({"instance_name":"Blok B12","name":"FR44 İskele","user_strings":{"Poz":"P-17"}})", std::nullopt,
         "blok b12 fr44 iskele"},
        {"attribute absent", R"({"name":"IŞIK","user_strings":{"Malzeme":"S355"}})", QStringLiteral("Poz"),
         "ışık"},
        {"no user strings", R"({"name":"Levha"})", QStringLiteral("Poz"), "levha"},
        {"line feed after the record", "{\"name\":\"Levha\"}\n", std::nullopt, "levha"},
        {"attribute only under user_strings",
         R"({"Poz":"X","name":"n","mesh":{"Poz":"Y"},"user_strings":{"a":{"Poz":"Z"},"Poz":"P1"}})",
         QStringLiteral("Poz"), "n p1"},
        {"values that are not texts", R"({"instance_name":7,"name":["a"],"user_strings":{"Poz":null}})",
         QStringLiteral("Poz"), ""},
        {"user_strings not an object", R"({"name":"n","user_strings":"Poz"})", QStringLiteral("Poz"), "n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(partSearchText(QByteArray(c.line), c.attribute).turkish, QString::fromUtf8(c.text));
    }
}

// Each line is either not one whole JSON object (trailing text, an array, a bare string, a
// trailing comma, empty input) or holds bytes that are not UTF-8.
TEST(PartSearchText, ARecordThatDoesNotDecodeHasNoText) {
    const char* const lines[] = {
        "{####", R"({"name":"a"} x)",       R"(["name","a"])",  R"("FR44")",
        "",      "{\"name\":\"\xff\xfe\"}", R"({"name":"a",})",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        // Compared with a default SearchFolded as a whole, so every fold must be empty, not only
        // the Turkish one.
        EXPECT_EQ(partSearchText(QByteArray(line), QStringLiteral("Poz")), SearchFolded());
    }
}

// The Turkish folds of read search texts.
std::vector<QString> turkishFolds(const std::vector<SearchFolded>& texts) {
    std::vector<QString> folds;
    for (const SearchFolded& text : texts) folds.push_back(text.turkish);
    return folds;
}

// Each test gets its own temporary folder, so the package written under "p" never outlives the
// test.
class ReadPartNames : public ::testing::Test {
protected:
    QString objectsPath() const { return temp.filePath(QStringLiteral("p/objects.jsonl")); }
    QTemporaryDir temp;
};

TEST_F(ReadPartNames, EntryIIsObjectIAndADamagedRecordOnlyLosesItsOwnText) {
    // Five objects in a row, so the check below can show that each entry stays at its object's
    // position. "Pompa" has no instance name, so its text is its name plus the attribute.
    std::vector<TestPart> parts{{"Levha 1", 0},
                                {"FR44 İskele", 0, true, "Blok B12", {{"Poz", "P-17"}}},
                                {"Kaynak dikişi", 0, false},
                                {"FR45 Sancak", 0},
                                {"Pompa", 0, true, std::nullopt, {{"Poz", "P-18"}}}};
    const auto package =
        writeLayerPackage(temp.filePath(QStringLiteral("p")), {{"Tekne", std::nullopt}}, parts);
    // Entry i of the result comes from byte range i, so the order matches the package's object
    // order.
    EXPECT_EQ(turkishFolds(readPartNames(objectsPath(), package->objectLineRanges(), QStringLiteral("Poz"))),
              (std::vector<QString>{QStringLiteral("levha 1"), QStringLiteral("blok b12 fr44 iskele p-17"),
                                    QStringLiteral("kaynak dikişi"), QStringLiteral("fr45 sancak"),
                                    QStringLiteral("pompa p-18")}));

    // After record 1 is damaged, only entry 1 turns empty. Its neighbours still read, so each
    // range is decoded on its own.
    damageLine(temp.filePath(QStringLiteral("p")), *package, 1);
    const auto names = readPartNames(objectsPath(), package->objectLineRanges(), QStringLiteral("Poz"));
    EXPECT_EQ(turkishFolds(names),
              (std::vector<QString>{QStringLiteral("levha 1"), QString(), QStringLiteral("kaynak dikişi"),
                                    QStringLiteral("fr45 sancak"), QStringLiteral("pompa p-18")}));
}

TEST_F(ReadPartNames, RangesTheFileDoesNotHoldGiveNoText) {
    const auto package = writeLayerPackage(temp.filePath(QStringLiteral("p")), {{"Tekne", std::nullopt}},
                                           partsOn(0, 3, "Levha "));
    auto ranges = package->objectLineRanges();
    // Exactly three ranges are needed, because the test edits ranges 0 and 2 and keeps 1 intact.
    ASSERT_EQ(ranges.size(), 3u);
    // A backwards or empty range, and the file cut in the middle of the last line.
    ranges[0] = {ranges[0].end, ranges[0].start};
    QFile file(objectsPath());
    // Cutting 5 bytes off the end of the last record leaves range 2 reaching past the file, so
    // entry 2 is empty while range 1 still reads.
    ASSERT_TRUE(file.resize(qint64(ranges[2].end) - 5));
    // No attribute is given, so each text is the folded name alone.
    EXPECT_EQ(turkishFolds(readPartNames(objectsPath(), ranges, std::nullopt)),
              (std::vector<QString>{QString(), QStringLiteral("levha 2"), QString()}));
}

TEST_F(ReadPartNames, AFileThatCannotBeOpenedFailsTheRead) {
    const auto package =
        writeLayerPackage(temp.filePath(QStringLiteral("p")), {{"Tekne", std::nullopt}}, partsOn(0, 2));
    ASSERT_TRUE(QFile::remove(objectsPath()));
    // A missing file is not read as empty texts; the whole read throws.
    EXPECT_THROW(readPartNames(objectsPath(), package->objectLineRanges(), std::nullopt), PackageError);
    // A folder in its place cannot be read either.
    ASSERT_TRUE(QDir(temp.path()).mkpath(QStringLiteral("p/objects.jsonl")));
    EXPECT_THROW(readPartNames(objectsPath(), package->objectLineRanges(), std::nullopt), PackageError);
}

}  // namespace
}  // namespace qv::testing
