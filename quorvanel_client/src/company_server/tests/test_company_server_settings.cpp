/*
 * Tests CompanyServerSettings. fromValues checks a base address and a Base64 public key, and
 * fromFiles takes its settings from the first candidate file that exists. Each test reads usable()
 * together with problem: unusable settings must carry a non-empty problem, and usable ones must
 * carry the decoded key bytes. A file that exists but is broken is reported rather than passed
 * over, and a folder in a file's place counts as unreadable.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "company_server/company_server_settings.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// 32 bytes of 0x11 in padded Base64. Usable rows expect serverKey to hold these bytes again.
const std::string kKey = QByteArray(32, '\x11').toBase64().toStdString();

TEST(CompanyServerSettings, AddressesAndKeysAreChecked) {
    struct Row {
        const char* name;
        std::string address;
        std::string key;
        bool usable;
    };
    const Row rows[] = {
        {"https", "https://server.example/", kKey, true},
        {"http on 127.0.0.1", "http://127.0.0.1:8080/", kKey, true},
        {"http on localhost", "http://localhost:8080/", kKey, true},
        {"http on ::1", "http://[::1]:8080/", kKey, true},
        {"http elsewhere", "http://server.example/", kKey, false},
        {"http on a private network", "http://192.168.1.5/", kKey, false},
        {"other scheme", "ftp://server.example/", kKey, false},
        {"no host", "https:///v1", kKey, false},
        {"not an address", "server example", kKey, false},
        {"key of 31 bytes", "https://server.example/", QByteArray(31, '\x11').toBase64().toStdString(),
         false},
        {"key without padding", "https://server.example/",
         QByteArray(32, '\x11').toBase64(QByteArray::OmitTrailingEquals).toStdString(), false},
        {"key not Base64", "https://server.example/", std::string(43, '*') + "=", false},
        {"empty key", "https://server.example/", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CompanyServerSettings settings = CompanyServerSettings::fromValues(row.address, row.key);
        // problem is streamed so a failing row shows the reason it gave.
        EXPECT_EQ(settings.usable(), row.usable) << settings.problem;
        if (row.usable) {
            EXPECT_EQ(settings.serverKey,
                      (std::array<std::uint8_t, 32>{0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                                    0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                                    0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                                    0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}));
        } else {
            EXPECT_FALSE(settings.problem.empty());
        }
    }
}

TEST(CompanyServerSettings, FirstExistingFileIsUsed) {
    QTemporaryDir temp;
    const fs::path folder = temp.path().toStdString();
    const fs::path missing = folder / "missing.json";
    const fs::path first = folder / "first.json";
    const fs::path second = folder / "second.json";
    std::ofstream(first) << R"({"base_address":"https://one.example/","public_key":")" << kKey << R"("})";
    std::ofstream(second) << R"({"base_address":"https://two.example/","public_key":")" << kKey << R"("})";

    // The missing file is skipped. The first existing file wins even though a later one is also
    // valid, so the host is the first file's.
    const CompanyServerSettings settings = CompanyServerSettings::fromFiles({missing, first, second});
    ASSERT_TRUE(settings.usable()) << settings.problem;
    EXPECT_EQ(settings.baseAddress.host(), "one.example");

    // When no listed file exists, the result is unusable rather than empty.
    EXPECT_FALSE(CompanyServerSettings::fromFiles({missing}).usable());
}

TEST(CompanyServerSettings, BrokenFilesAreReportedNotSkipped) {
    struct Row {
        const char* name;
        std::string content;
        const char* problem;
    };
    const char* unreadable = "firma sunucusunun ayar dosyası okunamadı";
    const char* incomplete = "firma sunucusunun ayar dosyasında adres ya da anahtar eksik";
    // malformed JSON, a non-object and nesting too deep give the unreadable message. A missing key
    // or an address that is not text gives the incomplete one.
    const Row rows[] = {
        {"malformed", "{", unreadable},
        {"array", "[]", unreadable},
        {"no key", R"({"base_address":"https://one.example/"})", incomplete},
        {"address not text", R"({"base_address":1,"public_key":")" + kKey + R"("})", incomplete},
        {"nested too deeply",
         "{\"deep\":" + std::string(100000, '[') + std::string(100000, ']') +
             R"(,"base_address":"https://one.example/","public_key":")" + kKey + R"("})",
         unreadable},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir temp;
        const fs::path broken = fs::path(temp.path().toStdString()) / "server.json";
        const fs::path good = fs::path(temp.path().toStdString()) / "good.json";
        std::ofstream(broken) << row.content;
        std::ofstream(good) << R"({"base_address":"https://two.example/","public_key":")" << kKey << R"("})";
        // A valid file follows the broken one, but the broken file's problem must still be the
        // result, so fromFiles does not fall through to later files.
        EXPECT_EQ(CompanyServerSettings::fromFiles({broken, good}).problem, row.problem);
    }
}

TEST(CompanyServerSettings, FolderInPlaceOfTheFileIsASettingsProblem) {
    QTemporaryDir temp;
    const fs::path folder = fs::path(temp.path().toStdString()) / "server.json";
    fs::create_directories(folder);
    // The path exists but is a folder, so it is not skipped as missing. Reading it fails with the
    // unreadable message.
    const CompanyServerSettings settings = CompanyServerSettings::fromFiles({folder});
    EXPECT_EQ(settings.problem, "firma sunucusunun ayar dosyası okunamadı");
}

}  // namespace
}  // namespace qv
