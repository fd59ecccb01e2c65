#include <app_data/safe_file_write.h>
#include <app_data/settings_file.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace {

using qv::AppLanguage;
using qv::AppSettings;

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ReadCase {
    const char* name;
    std::optional<QByteArray> content;  // none: no file
    const char* systemCode;
    AppSettings expected;
};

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
    };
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

TEST(SettingsFile, FolderInPlaceOfFileCountsAsMissing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_EQ(qv::readSettingsFile(path, QStringLiteral("en")), (AppSettings{AppLanguage::en, false}));
}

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
    // A folder named like the temporary file makes the write fail before the old file is touched.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".yeni")));
    EXPECT_FALSE(qv::writeFileReplacing(path, "new"));
    EXPECT_EQ(readBytes(path), QByteArray("old"));
}

TEST(SafeFileWrite, UnwritableFolderFails) {
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("file"));
    writeBytes(blocker, "x");
    EXPECT_FALSE(qv::writeFileReplacing(blocker + QStringLiteral("/settings.json"), "{}"));
}

}  // namespace
