// Version texts, the version file's rules and the settings.
#include <gtest/gtest.h>
#include <updater/update_info.h>
#include <updater/update_settings.h>

#include <QTemporaryDir>
#include <fstream>

namespace qv {
namespace {

// Whitespace around the whole text is trimmed. A space, sign or letter inside a piece is refused,
// and so is an empty piece or a fifth piece.
TEST(ParseVersion, AcceptsOneToFourWholeNumbers) {
    struct Case {
        const char* text;
        std::optional<std::vector<std::uint64_t>> numbers;
    };
    const Case cases[] = {
        {"0.1.14", std::vector<std::uint64_t>{0, 1, 14}},
        {" 0.1.14.0\n", std::vector<std::uint64_t>{0, 1, 14, 0}},
        {"1", std::vector<std::uint64_t>{1}},
        {"1.2.3.4.5", std::nullopt},
        {"1..2", std::nullopt},
        {"", std::nullopt},
        {"1.-2", std::nullopt},
        {"1.+2", std::nullopt},
        {"1.2a", std::nullopt},
        {"1. 2", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseVersion(QString::fromUtf8(c.text)), c.numbers) << c.text;
}

TEST(IsNewerVersion, ComparesPlaceByPlaceWithMissingPlacesZero) {
    struct Case {
        const char* candidate;
        bool newer;
    };
    const Case cases[] = {
        {"0.1.14", false}, {"0.1.14.0", false}, {"0.2", true},        {"0.1.9", false}, {"1", true},
        {"0.1.15", true},  {"0.1.14.1", true},  {"1.2.3.4.5", false}, {"1..2", false},  {"0.1.100", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isNewerVersion(QString::fromUtf8(c.candidate), QStringLiteral("0.1.14")), c.newer)
            << c.candidate;
    // When the current version does not parse, nothing counts as newer, not even "2".
    EXPECT_FALSE(isNewerVersion(QStringLiteral("2"), QStringLiteral("x")));
}

const QUrl kVersionFile(QStringLiteral("https://guncelleme.example/indir/surum.json"));
// Sixty-four lowercase hex digits, a digest the pattern accepts.
const std::string kDigest(64, 'a');

std::optional<UpdateInfo> parse(const std::string& json) {
    return UpdateInfo::parse(QByteArray::fromStdString(json), kVersionFile);
}

// The relative file name replaces the last segment of the version file's path; the unknown member
// "other" is ignored.
TEST(UpdateInfoParse, TheOfferedFileResolvesBesideTheVersionFile) {
    const auto info = parse(R"({"version":" 0.1.15 ","file":"kurulum.tar.gz","sha256":")" + kDigest +
                            R"(","size":1000,"notes":"Yenilikler","other":1})");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->version, QStringLiteral(" 0.1.15 "));  // as the file gives it
    EXPECT_EQ(info->file.toString(), QStringLiteral("https://guncelleme.example/indir/kurulum.tar.gz"));
    EXPECT_EQ(info->sha256, kDigest);
    EXPECT_EQ(info->size, 1000);
    EXPECT_EQ(info->notes, QStringLiteral("Yenilikler"));
}

TEST(UpdateInfoParse, NotesOfAnotherTypeAreEmpty) {
    // Notes that are not a string leave notes empty without refusing the file.
    const auto info =
        parse(R"({"version":"0.1.15","file":"k.tar.gz","sha256":")" + kDigest + R"(","size":5,"notes":12})");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->notes.isEmpty());
}

// Each case breaks one rule: a folder in the name, a wrong extension, an uppercase digest, or a
// size that is zero, negative, fractional or text. The others are a numeric or malformed version,
// an absolute address, a missing sha256, an array, and truncated JSON.
TEST(UpdateInfoParse, OffersNothingWhenAFieldBreaksItsRule) {
    const std::string upper(64, 'A');
    const char* cases[] = {
        R"({"version":"0.1.15","file":"sub/kurulum.tar.gz","sha256":"D","size":1000})",
        R"({"version":"0.1.15","file":"kurulum.exe","sha256":"D","size":1000})",
        R"({"version":"0.1.15","file":"kurulum.tar.gz","sha256":"U","size":1000})",
        R"({"version":"0.1.15","file":"kurulum.tar.gz","sha256":"D","size":0})",
        R"({"version":"0.1.15","file":"kurulum.tar.gz","sha256":"D","size":-5})",
        R"({"version":"0.1.15","file":"kurulum.tar.gz","sha256":"D","size":1000.0})",
        R"({"version":"0.1.15","file":"kurulum.tar.gz","sha256":"D","size":"1000"})",
        R"({"version":0.2,"file":"kurulum.tar.gz","sha256":"D","size":1000})",
        R"({"version":"1..2","file":"kurulum.tar.gz","sha256":"D","size":1000})",
        R"({"version":"0.1.15","file":"http://other.example/k.tar.gz","sha256":"D","size":1000})",
        R"({"version":"0.1.15","file":"k.tar.gz","size":1000})",
        R"(["0.1.15"])",
        R"({"version":"0.1.15",)",
    };
    for (std::string c : cases) {
        // Every occurrence of the placeholders "D" and "U" is replaced, by the valid digest and by
        // its uppercase form.
        for (std::size_t at; (at = c.find("\"D\"")) != std::string::npos;)
            c.replace(at, 3, "\"" + kDigest + "\"");
        for (std::size_t at; (at = c.find("\"U\"")) != std::string::npos;)
            c.replace(at, 3, "\"" + upper + "\"");
        EXPECT_FALSE(parse(c)) << c;
    }
}

TEST(UpdateSettings, NeedAnHttpsOrLoopbackAddressAndAThirtyTwoByteKey) {
    // Thirty-two bytes as Base64; the 31-byte key below is refused.
    const std::string key = QByteArray(32, 'k').toBase64().toStdString();
    EXPECT_TRUE(UpdateSettings::fromValues("https://guncelleme.example/yol", key));
    EXPECT_TRUE(UpdateSettings::fromValues("http://127.0.0.1:8080/", key));
    EXPECT_FALSE(UpdateSettings::fromValues("http://guncelleme.example/", key));
    EXPECT_FALSE(UpdateSettings::fromValues("https://guncelleme.example/",
                                            QByteArray(31, 'k').toBase64().toStdString()));
    EXPECT_FALSE(UpdateSettings::fromValues("", key));
    // A trailing slash is dropped before the fixed path is added; with no path at all, the fixed
    // path starts at the root.
    EXPECT_EQ(UpdateSettings::fromValues("https://guncelleme.example/yol/", key)->versionFile().toString(),
              QStringLiteral("https://guncelleme.example/yol/indir/surum.json"));
    EXPECT_EQ(UpdateSettings::fromValues("http://127.0.0.1:8080", key)->versionFile().toString(),
              QStringLiteral("http://127.0.0.1:8080/indir/surum.json"));
}

TEST(UpdateSettings, WithoutAFileThereIsNoUpdater) {
    QTemporaryDir folder;
    const std::filesystem::path file = folder.filePath(QStringLiteral("update.json")).toStdString();
    // The only candidate does not exist yet, so there is no updater; once the file is written, its
    // host is taken.
    EXPECT_FALSE(UpdateSettings::fromFiles({file}));
    std::ofstream(file) << R"({"base_address":"https://g.example","public_key":")"
                        << QByteArray(32, 'k').toBase64().toStdString() << "\"}";
    const auto settings = UpdateSettings::fromFiles({file});
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->baseAddress.host(), QStringLiteral("g.example"));
}

}  // namespace
}  // namespace qv
