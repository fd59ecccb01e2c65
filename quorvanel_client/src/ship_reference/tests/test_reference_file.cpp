/*
 * Tests the JSON form of ShipReference and its reference.json file in a folder. toJson must write
 * fixed keys in a fixed order. fromJson must accept, normalise or reject its input as the rows
 * below expect. load must give none for any unreadable file. save must replace the file whole and
 * refuse a reference that would not read back. sample() supplies a reference with every field away
 * from its default, so a dropped field shows up in any round trip.
 */
#include <gtest/gtest.h>
#include <ship_reference/ship_reference.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <nlohmann/json.hpp>

namespace {

using qv::FrameZone;
using qv::ShipReference;
using Json = nlohmann::ordered_json;

// Two zones and non-default values in every field, so an equality check covers each field.
ShipReference sample() {
    ShipReference reference;
    reference.zones = {{0, 600.0}, {25, 612.5}};
    reference.frame0Mm = -1250.0;
    reference.centreMm = 0.0;
    reference.baseMm = 150.25;
    reference.longitudinalMm = 700.0;
    reference.towardStern = true;
    return reference;
}

// True only if the file opened and every byte was written. Truncate drops any longer old contents.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Gives an empty array when the file cannot be opened, so an unreadable file and an empty one
// compare alike.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ordered_json keeps keys in insertion order, so comparing the dump checks key order as well as
// values. Lengths appear as reals (600.0, 0.0) even when whole, while frame numbers and format
// stay integers.
TEST(ReferenceFile, WrittenKeysTypesAndOrder) {
    EXPECT_EQ(
        sample().toJson().dump(),
        R"({"format":1,"frame0_mm":-1250.0,"zones":[{"from":0,"spacing_mm":600.0},{"from":25,)"
        R"("spacing_mm":612.5}],"centre_mm":0.0,"base_mm":150.25,"longitudinal_mm":700.0,"toward_stern":true})");
}

TEST(ReferenceFile, ReadBack) {
    const std::optional<ShipReference> read = ShipReference::fromJson(sample().toJson());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, sample());
}

TEST(ReferenceFile, ReadingRules) {
    struct Row {
        const char* name;
        const char* json;
        ShipReference expected;
    };
    // The "only the required keys" row reads back equal to a default ShipReference. So the
    // defaults are one zone from frame 0 at 600 mm, with every other length 0 and towardStern
    // false.
    ShipReference defaults;
    ShipReference sorted;
    sorted.zones = {{-5, 500.0}, {0, 600.0}, {20, 700.0}};
    ShipReference laterWins;
    // Two zones start at frame 0 in the input. The 650 mm one comes later in the array and is
    // kept.
    laterWins.zones = {{0, 650.0}, {10, 700.0}};
    ShipReference filled;
    filled.zones = {{0, 600.0}};
    filled.frame0Mm = 12.5;
    filled.centreMm = -3;
    filled.baseMm = 4;
    // The file gives -500 here, and a negative longitudinal spacing reads as 0.
    filled.longitudinalMm = 0;
    const Row rows[] = {
        {"only the required keys", R"({"format":1,"zones":[{"from":0,"spacing_mm":600}]})", defaults},
        {"nulls read as 0 and false",
         R"({"format":1,"frame0_mm":null,"zones":[{"from":0,"spacing_mm":600}],"centre_mm":null,"base_mm":null,)"
         R"("longitudinal_mm":null,"toward_stern":null})",
         defaults},
        {"integers for lengths, negative longitudinal reads as 0",
         R"({"format":1,"frame0_mm":12.5,"zones":[{"from":0,"spacing_mm":600}],"centre_mm":-3,"base_mm":4,)"
         R"("longitudinal_mm":-500,"toward_stern":false})",
         filled},
        {"zones sorted by first frame",
         R"({"format":1,"zones":[{"from":20,"spacing_mm":700},{"from":-5,"spacing_mm":500},)"
         R"({"from":0,"spacing_mm":600}]})",
         sorted},
        {"of two zones with the same first frame the later one is kept",
         R"({"format":1,"zones":[{"from":10,"spacing_mm":700},{"from":0,"spacing_mm":600},)"
         R"({"from":0,"spacing_mm":650}]})",
         laterWins},
        {"format written as a real", R"({"format":1.0,"zones":[{"from":0,"spacing_mm":600}]})", defaults},
        {"unknown keys are ignored",
         R"({"format":1,"zones":[{"from":0,"spacing_mm":600,"x":1}],"extra":"a"})", defaults},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row is valid JSON, so parse does not throw. Only the ShipReference rules are under
        // test.
        const std::optional<ShipReference> read = ShipReference::fromJson(Json::parse(row.json));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, row.expected);
    }
}

// Each row must give none. format must be the number 1, and 1.0 passes. Each from must be an
// integer within plus or minus 100000. Each spacing must be a number from 1 to 10000 mm. Optional
// lengths must be numbers or null, and toward_stern a boolean or null.
TEST(ReferenceFile, Rejected) {
    const struct {
        const char* name;
        const char* json;
    } rows[] = {
        {"not an object", R"([1])"},
        {"format 2", R"({"format":2,"zones":[{"from":0,"spacing_mm":600}]})"},
        {"format missing", R"({"zones":[{"from":0,"spacing_mm":600}]})"},
        {"format as text", R"({"format":"1","zones":[{"from":0,"spacing_mm":600}]})"},
        {"zones missing", R"({"format":1})"},
        {"zones empty", R"({"format":1,"zones":[]})"},
        {"zones not an array", R"({"format":1,"zones":{"from":0,"spacing_mm":600}})"},
        {"one bad element", R"({"format":1,"zones":[{"from":0,"spacing_mm":600},7]})"},
        {"from missing", R"({"format":1,"zones":[{"spacing_mm":600}]})"},
        {"from a real", R"({"format":1,"zones":[{"from":1.5,"spacing_mm":600}]})"},
        {"from as text", R"({"format":1,"zones":[{"from":"1","spacing_mm":600}]})"},
        {"from beyond the frame limit", R"({"format":1,"zones":[{"from":100001,"spacing_mm":600}]})"},
        {"from below the frame limit", R"({"format":1,"zones":[{"from":-100001,"spacing_mm":600}]})"},
        {"from beyond any integer",
         R"({"format":1,"zones":[{"from":18446744073709551615,"spacing_mm":600}]})"},
        {"spacing missing", R"({"format":1,"zones":[{"from":0}]})"},
        {"spacing 0", R"({"format":1,"zones":[{"from":0,"spacing_mm":0}]})"},
        {"spacing negative", R"({"format":1,"zones":[{"from":0,"spacing_mm":-600}]})"},
        {"spacing 1e-300", R"({"format":1,"zones":[{"from":0,"spacing_mm":1e-300}]})"},
        {"spacing below a millimetre", R"({"format":1,"zones":[{"from":0,"spacing_mm":0.5}]})"},
        {"spacing above 10000", R"({"format":1,"zones":[{"from":0,"spacing_mm":10000.5}]})"},
        {"spacing as text", R"({"format":1,"zones":[{"from":0,"spacing_mm":"600"}]})"},
        {"frame 0 as text", R"({"format":1,"frame0_mm":"12","zones":[{"from":0,"spacing_mm":600}]})"},
        {"centre as a boolean", R"({"format":1,"zones":[{"from":0,"spacing_mm":600}],"centre_mm":true})"},
        {"base as an array", R"({"format":1,"zones":[{"from":0,"spacing_mm":600}],"base_mm":[1]})"},
        {"longitudinal as text",
         R"({"format":1,"zones":[{"from":0,"spacing_mm":600}],"longitudinal_mm":"5"})"},
        {"toward the stern as text",
         R"({"format":1,"zones":[{"from":0,"spacing_mm":600}],"toward_stern":"true"})"},
        {"toward the stern as a number",
         R"({"format":1,"zones":[{"from":0,"spacing_mm":600}],"toward_stern":1})"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(ShipReference::fromJson(Json::parse(row.json)).has_value());
    }
}

// load takes the folder, not the file path. A missing file, text that is not JSON, an empty file,
// cut-short JSON, a rejected reference, a number beyond double range (1e400) and stray leading
// bytes all give none rather than an exception.
TEST(ReferenceFile, LoadGivesAbsentForBadFiles) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("reference.json"));
    EXPECT_FALSE(ShipReference::load(folder.path()).has_value()) << "missing file";
    const char* contents[] = {
        "not json",
        "",
        R"({"format":1,"zones":[{"from":0,"spacing_mm":600}])",  // cut short
        R"({"format":2,"zones":[{"from":0,"spacing_mm":600}]})",
        R"({"format":1,"zones":[{"from":0,"spacing_mm":1e-300}]})",
        R"({"format":1,"frame0_mm":1e400,"zones":[{"from":0,"spacing_mm":600}]})",
        "\xff\xfe{}",
    };
    for (const char* content : contents) {
        SCOPED_TRACE(content);
        // The same path is rewritten each turn, so each case is read alone.
        ASSERT_TRUE(writeFile(path, QByteArray(content)));
        EXPECT_FALSE(ShipReference::load(folder.path()).has_value());
    }
    // A folder in place of the file cannot be read either.
    QFile::remove(path);
    // A directory named reference.json takes the file's place, so opening it as a file fails.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("reference.json")));
    EXPECT_FALSE(ShipReference::load(folder.path()).has_value());
}

TEST(ReferenceFile, SaveAndLoadRoundTrip) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("reference.json"));
    // The old file is longer than what save writes, so a save that did not truncate would leave
    // trailing bytes behind.
    ASSERT_TRUE(writeFile(
        path, QByteArray("{\"format\":1,\"zones\":[{\"from\":0,\"spacing_mm\":500}]} and a long tail")));

    ASSERT_TRUE(sample().save(folder.path()));
    const std::optional<ShipReference> loaded = ShipReference::load(folder.path());
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, sample());
    // The file holds exactly the compact dump of toJson.
    EXPECT_EQ(readFile(path).toStdString(), sample().toJson().dump()) << "no indentation, old bytes replaced";
    // Hidden and System are included so that no leftover working file of any kind escapes the
    // count.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("reference.json")})
        << "no temporary file left behind";
}

// A save that would not read back gives false and leaves the earlier file byte for byte. NaN is
// not valid JSON, 20000 mm is above the spacing limit and fromJson rejects empty zones.
TEST(ReferenceFile, SaveRefusesWhatCannotBeReadBack) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(sample().save(folder.path()));
    const QByteArray before = readFile(QDir(folder.path()).filePath(QStringLiteral("reference.json")));

    ShipReference notANumber = sample();
    notANumber.frame0Mm = std::nan("");
    ShipReference hugeSpacing = sample();
    hugeSpacing.zones = {{0, 20000.0}};
    ShipReference noZones = sample();
    noZones.zones.clear();
    for (const ShipReference& bad : {notANumber, hugeSpacing, noZones}) {
        EXPECT_FALSE(bad.save(folder.path()));
    }
    EXPECT_EQ(readFile(QDir(folder.path()).filePath(QStringLiteral("reference.json"))), before);

    // A path that cannot hold a folder: a file-system error gives false.
    const QString blocked = QDir(folder.path()).filePath(QStringLiteral("blocker"));
    // A plain file named blocker makes blocker/model impossible to create as a folder.
    ASSERT_TRUE(writeFile(blocked, QByteArray("x")));
    EXPECT_FALSE(sample().save(QDir(blocked).filePath(QStringLiteral("model"))));
}

}  // namespace
