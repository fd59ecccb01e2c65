/*
 * Tests DeviceIdentity::read, which loads the device id file or creates it, along with its missing
 * folders, inside a temporary directory. A missing or unacceptable file is replaced by 64
 * lowercase hex characters, and acceptable stored text is kept byte for byte. raw() is "windows|"
 * plus the stored text, and id() is the hex digest of a label joined to that. The tests also check
 * the permission bits of the new file and folders, and that write failures are thrown as
 * AccountFileError.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <regex>

#include "company_server/device_identity.h"
#include "company_server/hex.h"
#include "company_server/server_errors.h"
#include "company_server/sha256_digest.h"
#include "qt_test_application.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
}

// Only the permission bits are kept. stat's return value is not checked, so a path that does not
// exist reads as 0 from the zeroed struct.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

class DeviceIdentityTest : public testing::Test {
protected:
    DeviceIdentity read() { return test::runTask(DeviceIdentity::read(file)); }

    QTemporaryDir temp;
    // Neither folder level exists yet, so the first read has to create both.
    fs::path folder = fs::path(temp.path().toStdString()) / "support" / "app";
    fs::path file = folder / "device-id";
};

TEST_F(DeviceIdentityTest, MissingFileGetsANewIdThatStaysOnRereading) {
    // The temporary folder is set to 0755 first, so the test can show later that an existing
    // parent keeps its mode.
    fs::permissions(fs::path(temp.path().toStdString()), fs::perms::owner_all | fs::perms::group_read |
                                                             fs::perms::group_exec | fs::perms::others_read |
                                                             fs::perms::others_exec);
    const mode_t parentMode = modeOf(fs::path(temp.path().toStdString()));
    ASSERT_EQ(parentMode, 0755u);
    const DeviceIdentity first = read();
    const std::string stored = readFile(file);
    EXPECT_TRUE(std::regex_match(stored, std::regex("[0-9a-f]{64}"))) << stored;  // no line end either
    EXPECT_EQ(first.raw(), "windows|" + stored);
    EXPECT_EQ(first.platform(), "windows");
    EXPECT_FALSE(first.deviceName().empty());
    EXPECT_TRUE(std::regex_match(first.id(), std::regex("[0-9a-f]{64}")));

    const DeviceIdentity second = read();
    EXPECT_EQ(second.id(), first.id());
    EXPECT_EQ(readFile(file), stored);

    // The id and the sealing keys derive from this file: only the user may read it.
    EXPECT_EQ(modeOf(file), 0600u);
    // Both folders the read created get 0700, and the new file gets 0600.
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder.parent_path()), 0700u);                     // made here too
    EXPECT_EQ(modeOf(folder.parent_path().parent_path()), parentMode);  // existing: left alone
    // After the write, no file with the ".yeni" suffix is left next to the id file.
    EXPECT_FALSE(fs::exists(file.string() + ".yeni"));
}

TEST_F(DeviceIdentityTest, StoredTextIsKeptOrReplacedByItsLength) {
    struct Row {
        const char* name;
        std::string content;
        bool kept;
        std::string storedId;  // the id text the identity is built from when kept
    };
    const std::string thirtyTwo = "not hex at all, but 32 chars ok!";
    ASSERT_EQ(thirtyTwo.size(), 32u);
    // Text is kept by its length in characters once trailing white space is dropped: 31 is
    // replaced and 32 or more is kept, with nothing cut beyond 64. The Turkish rows show that
    // characters are counted, not bytes. 31 two-byte letters are 62 bytes but still only 31
    // characters, so that text is replaced.
    const Row rows[] = {
        {"31 characters", std::string(31, 'a'), false, ""},
        {"white space only", "   \n", false, ""},
        {"empty", "", false, ""},
        {"31 characters padded by blanks", "  " + std::string(31, 'b') + "  \n", false, ""},
        {"32 characters of any kind", thirtyTwo, true, thirtyTwo},
        {"trailing line end", std::string(64, 'c') + "\r\n", true, std::string(64, 'c')},
        {"longer than 64 is not cut", std::string(80, 'd'), true, std::string(80, 'd')},
        {"32 letters of Turkish text", "çğıöşüÇĞİÖŞÜçğıöşüÇĞİÖŞÜçğıöşüÇĞ", true,
         "çğıöşüÇĞİÖŞÜçğıöşüÇĞİÖŞÜçğıöşüÇĞ"},
        {"31 Turkish letters (62 bytes)", "çğıöşüÇĞİÖŞÜçğıöşüÇĞİÖŞÜçğıöşüÇ", false, ""},
        {"malformed UTF-8", std::string(40, 'e') + "\xC3\x28", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::create_directories(folder);
        writeFile(file, row.content);
        const DeviceIdentity identity = read();
        if (row.kept) {
            EXPECT_EQ(identity.raw(), "windows|" + row.storedId);
            // Kept text is not rewritten: the file still holds its line end, even though the id is
            // built without it.
            EXPECT_EQ(readFile(file), row.content);
        } else {
            const std::string replaced = readFile(file);
            EXPECT_TRUE(std::regex_match(replaced, std::regex("[0-9a-f]{64}"))) << replaced;
            EXPECT_EQ(identity.raw(), "windows|" + replaced);
        }
    }
}

TEST_F(DeviceIdentityTest, IdDerivesFromTheLabelAndRawTextAndFollowsTheFile) {
    const std::string idText(64, '1');
    fs::create_directories(folder);
    writeFile(file, idText);
    const DeviceIdentity one = read();
    // The id is the hex digest of "kv-device-id-v1|" followed by raw().
    EXPECT_EQ(one.id(), hex(digest("kv-device-id-v1|windows|" + idText)));

    // Each read takes the id from the file as it is now, so changing the file changes the id.
    writeFile(file, std::string(64, '2'));
    const DeviceIdentity two = read();
    EXPECT_NE(two.id(), one.id());
    EXPECT_TRUE(std::regex_match(two.id(), std::regex("[0-9a-f]{64}")));
}

TEST_F(DeviceIdentityTest, FolderInPlaceOfTheFileCountsAsNoFileAndTheWriteFailureIsPassedOn) {
    // Reading a folder fails inside the read, not at opening: that still counts as no file, and the
    // new id cannot be written over the folder.
    fs::create_directories(file);
    EXPECT_THROW(read(), AccountFileError);
    // The failed write must leave the folder in place.
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(DeviceIdentityTest, FailureToWriteANewFileIsPassedOn) {
    // The folder's place is taken by a plain file, so the new id cannot be written.
    fs::create_directories(folder.parent_path());
    // A plain file sits where the folder should be, so the folder cannot be created and the id
    // cannot be written.
    writeFile(folder, "in the way");
    EXPECT_THROW(read(), AccountFileError);
}

}  // namespace
}  // namespace qv
