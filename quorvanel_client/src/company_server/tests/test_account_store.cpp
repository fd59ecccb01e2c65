/*
 * Tests AccountStore against a file in a fresh temporary folder for each test, driving each
 * coroutine call to its end through runTask. The tests cover round trips of the account and of the
 * sealed remember token, and file and folder permissions. They also cover replacement through the
 * .yeni temporary file, failed writes, unknown or malformed content, and a store read under
 * another device identity. The last test checks detail::seal and detail::unseal directly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "account_store_file.h"
#include "company_server/account_store.h"
#include "company_server/server_errors.h"
#include "qt_test_application.h"
#include "sealing.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
}

// Throws when the file is not valid JSON, which fails the test.
ordered_json storedJson(const fs::path& file) {
    return ordered_json::parse(readFile(file));
}

class AccountStoreTest : public testing::Test {
protected:
    // Each wrapper runs one store coroutine to completion, and an exception thrown inside it
    // reaches the test, as EXPECT_THROW needs.
    std::optional<StoredAccount> account(const DeviceIdentity& identity) {
        return test::runTask(store.account(identity));
    }
    void setAccount(const DeviceIdentity& identity, std::string firm, std::string user,
                    std::optional<std::string> remember) {
        test::runTask(store.setAccount(identity, std::move(firm), std::move(user), std::move(remember)));
    }
    DeviceKeyPair deviceKey(const DeviceIdentity& identity) {
        return test::runTask(store.deviceKey(identity));
    }

    // temp is declared first, so its folder exists before folder, file and store are built from
    // it.
    QTemporaryDir temp;
    fs::path folder = fs::path(temp.path().toStdString()) / "support";
    fs::path file = folder / "account.json";
    AccountStore store{file};
    // Two identities that differ in both parts, so one store can be read as if from two devices.
    DeviceIdentity here{std::string(64, 'a'), "here"};
    DeviceIdentity elsewhere{std::string(64, 'b'), "elsewhere"};
};

TEST_F(AccountStoreTest, EmptyFolderHoldsNoAccount) {
    EXPECT_EQ(account(here), std::nullopt);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(AccountStoreTest, AccountWithTokenRoundTripsAndWithoutTokenLeavesNoRememberMember) {
    setAccount(here, "ACME", "ayşe", "token-ğ-1");
    EXPECT_EQ(account(here), (StoredAccount{"ACME", "token-ğ-1", "ayşe"}));
    const ordered_json sealed = storedJson(file);
    ASSERT_TRUE(sealed.contains("remember"));
    EXPECT_EQ(sealed["remember"].get<std::string>().find("token"), std::string::npos);  // not in the clear

    // Storing without a token removes the remember member rather than leaving the old one in
    // place.
    setAccount(here, "ACME", "ayşe", std::nullopt);
    EXPECT_EQ(account(here), (StoredAccount{"ACME", std::nullopt, "ayşe"}));
    EXPECT_FALSE(storedJson(file).contains("remember"));
}

TEST_F(AccountStoreTest, FilesAreReadableByTheUserOnlyAndReplacedThroughATemporaryFile) {
    // A folder that others could read is closed to them before secrets are put in it.
    fs::create_directories(folder);
    // The folder starts as 0755; after the write the test expects 0700 on the folder and 0600 on
    // the file.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    setAccount(here, "ACME", "ali", "t");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // After a successful write no temporary file is left beside the store.
    EXPECT_FALSE(fs::exists(file.string() + ".yeni"));

    // A left-over temporary file from an interrupted write is simply replaced.
    writeFile(file.string() + ".yeni", "half");
    setAccount(here, "ACME", "veli", std::nullopt);
    EXPECT_EQ(account(here)->username, "veli");
    EXPECT_FALSE(fs::exists(file.string() + ".yeni"));
}

TEST_F(AccountStoreTest, FailedWriteLeavesTheOldFileWholeAndIsPassedOn) {
    setAccount(here, "ACME", "ali", "token");
    const std::string before = readFile(file);
    // A directory in the temporary file's place makes the write fail, and the real file must stay
    // byte for byte the same.
    fs::create_directory(file.string() + ".yeni");  // the temporary file cannot be made
    EXPECT_THROW(setAccount(here, "OTHER", "veli", std::nullopt), AccountFileError);
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(account(here), (StoredAccount{"ACME", "token", "ali"}));
}

TEST_F(AccountStoreTest, StoreCopiedToAnotherDeviceKeepsNamesButNotTheSecrets) {
    const DeviceKeyPair original = deviceKey(here);
    setAccount(here, "ACME", "ali", "token");

    // Read as elsewhere, the names survive, but the token cannot be opened and deviceKey makes a
    // new pair. After these calls the file holds no remember member.
    EXPECT_EQ(account(elsewhere), (StoredAccount{"ACME", std::nullopt, "ali"}));
    const DeviceKeyPair replaced = deviceKey(elsewhere);
    EXPECT_NE(replaced, original);
    const ordered_json after = storedJson(file);
    EXPECT_FALSE(after.contains("remember"));
    EXPECT_EQ(after["firm"], "ACME");
    EXPECT_EQ(after["username"], "ali");
    // The new key is the one kept from now on.
    EXPECT_EQ(deviceKey(elsewhere), replaced);
}

TEST_F(AccountStoreTest, DeviceKeyIsMadeOnceAndKept) {
    const DeviceKeyPair first = deviceKey(here);
    EXPECT_EQ(deviceKey(here), first);
    setAccount(here, "ACME", "ali", "token");
    EXPECT_EQ(deviceKey(here), first);
    EXPECT_EQ(account(here)->remember, "token");  // an opening key does not drop the token
    // 44 characters is the Base64 length of 31 to 33 bytes.
    EXPECT_EQ(first.publicKeyBase64().size(), 44u);
}

TEST_F(AccountStoreTest, UnknownMembersAreKeptInTheirPlace) {
    fs::create_directories(folder);
    // theme comes first in the file and must still be first after the rewrite, and the float
    // member must stay a float.
    writeFile(file, R"({"theme":"dark","firm":"OLD","extra":{"n":1.0},"username":"u"})");
    setAccount(here, "NEW", "ali", "token");
    const ordered_json after = storedJson(file);
    EXPECT_EQ(after["theme"], "dark");
    EXPECT_TRUE(after["extra"]["n"].is_number_float());
    EXPECT_EQ(after["firm"], "NEW");
    EXPECT_EQ(after.begin().key(), "theme");
}

TEST_F(AccountStoreTest, MalformedStoresReadAsEmptyAndAreReplacedByTheNextWrite) {
    struct Row {
        const char* name;
        std::string content;
    };
    // Each row overwrites the same file, reads as no account, and is then replaced by setAccount,
    // which must succeed whatever was there.
    const Row rows[] = {
        {"JSON array", R"(["firm","username"])"},
        {"malformed JSON", R"({"firm":"ACME","username":)"},
        {"firm is a number", R"({"firm":42,"username":"ali"})"},
        {"username missing", R"({"firm":"ACME"})"},
        {"not UTF-8", "{\"firm\":\"\xC3\x28\",\"username\":\"ali\"}"},
        {"empty file", ""},
        // A member nested deep enough to overflow the stack when built, copied or written back, then
        // the members the store reads.
        {"nested too deeply", "{\"deep\":" + std::string(100000, '[') + std::string(100000, ']') +
                                  ",\"firm\":\"ACME\",\"username\":\"ali\"}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::create_directories(folder);
        writeFile(file, row.content);
        EXPECT_EQ(account(here), std::nullopt);
        setAccount(here, "ACME", "ali", std::nullopt);
        EXPECT_EQ(account(here), (StoredAccount{"ACME", std::nullopt, "ali"}));
    }
}

// After deviceKey the file holds only device_key: the unreadable content, firm included, is
// dropped rather than merged.
TEST_F(AccountStoreTest, DeeplyNestedStoreGetsANewDeviceKeyWrittenOverIt) {
    fs::create_directories(folder);
    writeFile(file, "{\"deep\":" + std::string(100000, '{') + std::string(100000, '}') + ",\"firm\":\"A\"}");
    const DeviceKeyPair key = deviceKey(here);
    const ordered_json after = storedJson(file);
    EXPECT_EQ(after.size(), 1u) << after.dump();
    EXPECT_TRUE(after.contains("device_key"));
    EXPECT_EQ(deviceKey(here), key);
}

TEST_F(AccountStoreTest, FolderInPlaceOfTheFileReadsAsEmptyAndWritesFail) {
    // A directory at the file's path reads as no account, but both writing calls throw and the
    // directory is left in place.
    fs::create_directories(file);
    EXPECT_EQ(account(here), std::nullopt);
    EXPECT_THROW(setAccount(here, "ACME", "ali", std::nullopt), AccountFileError);
    EXPECT_THROW(deviceKey(here), AccountFileError);
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(AccountStoreTest, UnopenableSealedValuesCountAsAbsent) {
    setAccount(here, "ACME", "ali", "token");
    ordered_json content = storedJson(file);
    const std::string sealed = content["remember"].get<std::string>();
    struct Row {
        const char* name;
        ordered_json remember;
    };
    std::string flipped = sealed;
    // Changes one Base64 character of the sealed text, so it still decodes, but to different
    // bytes.
    flipped[20] = flipped[20] == 'A' ? 'B' : 'A';
    const Row rows[] = {
        {"not a text", 12},
        {"not Base64", "@@@"},
        {"too short", "AAAA"},
        {"altered ciphertext", flipped},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        content["remember"] = row.remember;
        // writeStore puts the altered content straight into the file, bypassing setAccount, which
        // would seal the token afresh.
        detail::writeStore(file, content);
        EXPECT_EQ(account(here), (StoredAccount{"ACME", std::nullopt, "ali"}));
    }
}

TEST(Sealing, RoundTripsWithAFreshNonceEveryTime) {
    const DeviceIdentity identity(std::string(40, 'x'), "pc");
    const Sha256 key = detail::wrapping(detail::kRememberLabel, identity);
    const std::vector<std::uint8_t> plain{'s', 'e', 'c', 'r', 'e', 't'};
    const std::string first = detail::seal(plain, key);
    // Two seals of the same bytes under one key must differ.
    const std::string second = detail::seal(plain, key);
    EXPECT_NE(first, second);
    // The decoded sealed form of the six-byte secret is 34 bytes long.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(first)).size(), 12 + 6 + 16);
    EXPECT_EQ(detail::unseal(first, key), plain);
    EXPECT_EQ(detail::unseal(second, key), plain);
    // An empty string opens to nullopt rather than throwing.
    EXPECT_EQ(detail::unseal(ordered_json(""), key), std::nullopt);
    // The two keys of one device differ, and so do one label's keys on two devices.
    EXPECT_EQ(detail::unseal(first, detail::wrapping(detail::kSeedLabel, identity)), std::nullopt);
    EXPECT_EQ(detail::unseal(first, detail::wrapping(detail::kRememberLabel,
                                                     DeviceIdentity(std::string(40, 'y'), "pc"))),
              std::nullopt);
    // Empty plain bytes still seal and open back to an empty vector, which is distinct from
    // nullopt.
    EXPECT_EQ(detail::unseal(detail::seal({}, key), key), std::vector<std::uint8_t>{});
}

}  // namespace
}  // namespace qv
