/*
 * Tests reading the settings file against a table of file contents and system language codes,
 * including files nested too deeply to parse. Also tests writing it back in a fixed key order, and
 * the replacing writer beneath it. The writer tests cover failure part-way through, a folder
 * sitting at the temporary file's name, a missing parent folder, and the permissions of new and
 * replaced files. Each test works in its own QTemporaryDir, and the file-size and umask tests
 * restore the process state they change before they check anything.
 */
#include <app_data/safe_file_write.h>
#include <app_data/settings_file.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using qv::AppLanguage;
using qv::AppSettings;

// ASSERT_TRUE inside a void helper returns only from the helper, so a failed open leaves the
// calling test running with no file written.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A missing or unopenable file reads as empty bytes, so this cannot tell a missing file from an
// empty one.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ReadCase {
    const char* name;
    // std::nullopt means no file is written at all, which differs from the "empty file" row that
    // writes zero bytes.
    std::optional<QByteArray> content;  // none: no file
    const char* systemCode;
    AppSettings expected;
};

// Each row gives the file's content, the system code and the settings expected. The rows show that
// the system code only matters when the file names no known language.
TEST(SettingsFile, ReadCases) {
    const ReadCase cases[] = {
        {"missing file, English system", std::nullopt, "en_US", {AppLanguage::en, false}},
        {"missing file, Turkish system", std::nullopt, "tr_TR", {AppLanguage::tr, false}},
        {"missing file, upper-case Turkish code", std::nullopt, "TR", {AppLanguage::tr, false}},
        {"valid English, guide seen",
         R"({"language":"en","guideSeen":true})",
         "tr_TR",
         {AppLanguage::en, true}},
        {"valid Turkish, guide not seen",
         R"({"language":"tr","guideSeen":false})",
         "en_GB",
         {AppLanguage::tr, false}},
        {"other language code keeps the system's",
         R"({"language":"de","guideSeen":true})",
         "tr",
         {AppLanguage::tr, true}},
        {"language not a text", R"({"language":1,"guideSeen":true})", "en", {AppLanguage::en, true}},
        {"not an object", R"(["en", true])", "tr", {AppLanguage::tr, false}},
        {"malformed JSON", R"({"language":"en",)", "tr", {AppLanguage::tr, false}},
        {"guideSeen not the boolean true",
         R"({"language":"en","guideSeen":"true"})",
         "tr",
         {AppLanguage::en, false}},
        {"guideSeen missing", R"({"language":"en"})", "tr", {AppLanguage::en, false}},
        {"empty file", "", "en", {AppLanguage::en, false}},
        // Deep enough to overflow the stack if it were built: the program would die at every start.
        {"nested too deeply before the keys",
         "{\"deep\":" + QByteArray(100000, '[') + QByteArray(100000, ']') +
             ",\"language\":\"en\",\"guideSeen\":true}",
         "tr",
         {AppLanguage::tr, false}},
    };
    // Each row gets a fresh temporary folder, so a file written for one row can never be read by
    // the next.
    for (const ReadCase& row : cases) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        if (row.content) {
            writeBytes(path, *row.content);
        }
        EXPECT_EQ(qv::readSettingsFile(path, QString::fromUtf8(row.systemCode)), row.expected);
    }
}

// mkpath makes a folder named settings.json, which must read as the English defaults for an "en"
// system, just as a missing file would.
TEST(SettingsFile, FolderInPlaceOfFileCountsAsMissing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_EQ(qv::readSettingsFile(path, QStringLiteral("en")), (AppSettings{AppLanguage::en, false}));
}

// The sub/folder part does not exist beforehand, so success shows that writeSettingsFile creates
// it. The later checks cover the key order, the absence of a leftover ".yeni" file, and a round
// trip through readSettingsFile.
TEST(SettingsFile, WritesExactlyTwoKeysInOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/folder/settings.json"));
    ASSERT_TRUE(qv::writeSettingsFile(path, {AppLanguage::en, true}));
    const QByteArray bytes = readBytes(path);
    const auto json = nlohmann::ordered_json::parse(bytes.toStdString());
    ASSERT_TRUE(json.is_object());
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json.begin().key(), "language");
    EXPECT_EQ(json["language"], "en");
    EXPECT_EQ(json["guideSeen"], true);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".yeni")));
    EXPECT_EQ(qv::readSettingsFile(path, QStringLiteral("tr")), (AppSettings{AppLanguage::en, true}));
}

TEST(SafeFileWrite, ReplacesExistingContent) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.json"));
    writeBytes(path, "old content that is longer");
    ASSERT_TRUE(qv::writeFileReplacing(path, "new"));
    EXPECT_EQ(readBytes(path), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".yeni")));
}

TEST(SafeFileWrite, FailureKeepsOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.json"));
    writeBytes(path, "old");
    // A file-size limit below the new content makes the write itself fail (EFBIG) after the
    // temporary file was created, the way a full disk would.
    struct rlimit saved {};
    // The old limit is saved first so that it can be put back exactly.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes an over-limit write fail with an error instead of ending the test
    // process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // An 8-byte limit against 4096 bytes of content makes the write fail after the temporary file
    // has been created.
    small.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = qv::writeFileReplacing(path, QByteArray(4096, 'n'));
    // The limit and the signal handler are restored before any EXPECT, so later tests and gtest's
    // own output run unrestricted.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(readBytes(path), QByteArray("old"));
    // Listing hidden files as well shows that no temporary file of any name is left beside a.json.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.json")})
        << "the temporary file is removed";
}

// A folder occupying path + ".yeni" must not stop the replace. The writer succeeds, and the folder
// is still there afterwards.
TEST(SafeFileWrite, FolderAtTheOldTemporaryNameDoesNotBlock) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.json"));
    writeBytes(path, "old");
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".yeni")));
    EXPECT_TRUE(qv::writeFileReplacing(path, "new"));
    EXPECT_EQ(readBytes(path), QByteArray("new"));
    EXPECT_TRUE(QFileInfo(path + QStringLiteral(".yeni")).isDir());
}

// The writer must fail, create no folder, and leave the temporary folder completely empty.
TEST(SafeFileWrite, MissingFolderIsNotCreated) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("gone"));
    EXPECT_FALSE(qv::writeFileReplacing(folder + QStringLiteral("/a.json"), "{}"));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// Gives 0 when stat fails, and no expected mode in these tests equals 0, so a missing file fails
// the check.
mode_t permissionBits(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

TEST(SafeFileWrite, PermissionsOfNewAndReplacedFiles) {
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("fresh.json"));
    // With umask 027, a new file opened as 0666 ends up 0640; the old mask is put back straight
    // after the write.
    const mode_t mask = umask(027);
    const bool written = qv::writeFileReplacing(fresh, "x");
    umask(mask);
    ASSERT_TRUE(written);
    EXPECT_EQ(permissionBits(fresh), mode_t(0640)) << "0666 less the umask, as an ordinary new file";
    const QString privateFile = dir.filePath(QStringLiteral("private.json"));
    writeBytes(privateFile, "old");
    // chmod 0600 before the replace checks that the new content keeps the old file's mode rather
    // than the umask's.
    ASSERT_EQ(::chmod(QFile::encodeName(privateFile).constData(), 0600), 0);
    ASSERT_TRUE(qv::writeFileReplacing(privateFile, "new"));
    EXPECT_EQ(permissionBits(privateFile), mode_t(0600)) << "a replaced file keeps its own";
}

TEST(SafeFileWrite, UnwritableFolderFails) {
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("file"));
    writeBytes(blocker, "x");
    // A regular file used as the parent folder makes the write fail.
    EXPECT_FALSE(qv::writeFileReplacing(blocker + QStringLiteral("/settings.json"), "{}"));
}

}  // namespace
