// Start-up pieces of the app: the support folder, the adoption of an old data folder, the sample
// copy and the initial path.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "main/app_support_folder.h"
#include "main/quorvanel_app.h"
#include "main/sample_package.h"

namespace qv {
namespace {

// Creates the parent folders before opening, because QFile::open does not create missing
// directories; the ASSERT_TRUE only returns from this helper, so the test goes on and fails later
// on the missing content.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Gives the marker "<missing>" for a file that cannot be opened, so an absent file never compares
// equal to an expected content, not even an empty one.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Three files at different depths of the old folder must all arrive under the new folder with
// their content, and the old folder, left empty, must be gone afterwards.
TEST(AdoptOldAppData, MovesEverythingAndRemovesTheEmptyOldFolder) {
    QTemporaryDir temp;
    const QString old = temp.filePath(QStringLiteral("old/QuorVanel/QuorVanel"));
    const QString fresh = temp.filePath(QStringLiteral("new/Quenmoor/Quenmoor"));
    writeFile(old + QStringLiteral("/settings.json"), "{\"language\": \"en\"}");
    writeFile(old + QStringLiteral("/models/abc/manifest.json"), "{}");
    writeFile(old + QStringLiteral("/sample_model/meshes.bin"), "mesh");

    // The result counts the files moved: here all three.
    EXPECT_EQ(adoptOldAppData(old, fresh), 3);
    EXPECT_EQ(readFile(fresh + QStringLiteral("/settings.json")), "{\"language\": \"en\"}");
    EXPECT_EQ(readFile(fresh + QStringLiteral("/models/abc/manifest.json")), "{}");
    EXPECT_EQ(readFile(fresh + QStringLiteral("/sample_model/meshes.bin")), "mesh");
    EXPECT_FALSE(QFileInfo::exists(old));
}

// A file that already exists in the new folder is kept and its old twin stays where it was, so the
// old folder is not empty and must survive.
TEST(AdoptOldAppData, NeverOverwritesAndKeepsWhatStayed) {
    QTemporaryDir temp;
    const QString old = temp.filePath(QStringLiteral("old"));
    const QString fresh = temp.filePath(QStringLiteral("new"));
    writeFile(old + QStringLiteral("/settings.json"), "old");
    writeFile(old + QStringLiteral("/models/x"), "old model");
    writeFile(fresh + QStringLiteral("/settings.json"), "new");

    // Only models/x is moved, so the count is 1; settings.json is skipped in both places.
    EXPECT_EQ(adoptOldAppData(old, fresh), 1);
    EXPECT_EQ(readFile(fresh + QStringLiteral("/settings.json")), "new");
    EXPECT_EQ(readFile(old + QStringLiteral("/settings.json")), "old");
    EXPECT_EQ(readFile(fresh + QStringLiteral("/models/x")), "old model");
    EXPECT_TRUE(QFileInfo::exists(old));
}

// Both rows must move nothing and return 0, and the one real folder keeps its file.
TEST(AdoptOldAppData, NothingToDo) {
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("same"));
    writeFile(folder + QStringLiteral("/settings.json"), "x");
    struct Row {
        const char* name;
        QString old;
        QString fresh;
    };
    // The second row names the same folder through a trailing "/.", so the two paths are equal as
    // folders even though their text differs.
    const Row rows[] = {
        {"missing old folder", temp.filePath(QStringLiteral("none")), temp.filePath(QStringLiteral("new"))},
        {"old is the new folder", folder, folder + QStringLiteral("/.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(adoptOldAppData(row.old, row.fresh), 0);
    }
    // Adopting a folder onto itself must neither move nor delete its content.
    EXPECT_EQ(readFile(folder + QStringLiteral("/settings.json")), "x");
}

// The old folder is known only when APPDATA is set and not empty; it is then APPDATA followed by
// QuorVanel/QuorVanel.
TEST(OldAppDataFolder, OnlyWithAppData) {
    qunsetenv("APPDATA");
    EXPECT_FALSE(oldAppDataFolder());
    qputenv("APPDATA", "");
    EXPECT_FALSE(oldAppDataFolder());
    qputenv("APPDATA", "/home/u/roaming");
    EXPECT_EQ(oldAppDataFolder(), QStringLiteral("/home/u/roaming/QuorVanel/QuorVanel"));
    // Clears APPDATA again so later tests do not see the value set here.
    qunsetenv("APPDATA");
}

// XDG_DATA_HOME points Qt's app data location into the temporary folder, and APPDATA points at an
// old folder holding one settings file.
TEST(AppSupportDirectory, IsQuenmoorUnderTheAppDataLocationAndAdoptsOnce) {
    QTemporaryDir temp;
    qputenv("XDG_DATA_HOME", temp.path().toUtf8());
    const QString old = temp.filePath(QStringLiteral("roaming/QuorVanel/QuorVanel"));
    writeFile(old + QStringLiteral("/settings.json"), "old");
    qputenv("APPDATA", temp.filePath(QStringLiteral("roaming")).toUtf8());

    // The first call creates the Quenmoor/Quenmoor folder and adopts the old folder's content into
    // it.
    const QString folder = appSupportDirectory();
    EXPECT_EQ(folder, temp.filePath(QStringLiteral("Quenmoor/Quenmoor")));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(readFile(folder + QStringLiteral("/settings.json")), "old");

    // A later call neither looks again nor moves anything.
    writeFile(old + QStringLiteral("/late.json"), "late");
    // The second call returns the same folder, and late.json is still in the old folder, so the
    // adoption is done only once.
    EXPECT_EQ(appSupportDirectory(), folder);
    EXPECT_TRUE(QFileInfo::exists(old + QStringLiteral("/late.json")));
    qunsetenv("APPDATA");
}

// Each name in kSamplePackageFiles is shipped with the content "shipped <name>", so the content
// tells which file a copy came from.
TEST(ExtractSamplePackage, CopiesTheFiveFilesAndRestoresADeletedOne) {
    QTemporaryDir temp;
    const QString assets = temp.filePath(QStringLiteral("assets"));
    for (const char* name : kSamplePackageFiles)
        writeFile(assets + QStringLiteral("/sample_model/") + QString::fromLatin1(name),
                  QByteArray("shipped ") + name);
    const QString support = temp.filePath(QStringLiteral("support"));

    // The sample is extracted into sample_model under the support folder, and that path is
    // returned.
    const QString sample = extractSamplePackage(assets, support);
    EXPECT_EQ(sample, support + QStringLiteral("/sample_model"));
    // Adds a user file, deletes a shipped file and changes another, which is what the second
    // extraction has to deal with.
    writeFile(sample + QStringLiteral("/orientation.json"), "user file");
    QFile::remove(sample + QStringLiteral("/meshes.bin"));
    writeFile(sample + QStringLiteral("/manifest.json"), "changed");

    // A second extraction restores the deleted file and puts the shipped content back over the
    // changed one, but leaves the user's extra file alone.
    extractSamplePackage(assets, support);
    for (const char* name : kSamplePackageFiles) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readFile(sample + QLatin1Char('/') + QString::fromLatin1(name)),
                  QByteArray("shipped ") + name);
    }
    EXPECT_EQ(readFile(sample + QStringLiteral("/orientation.json")), "user file");
}

// Only manifest.json is shipped, so extraction must throw SamplePackageError, and its message has
// to name objects.jsonl.
TEST(ExtractSamplePackage, AMissingAssetIsAnError) {
    QTemporaryDir temp;
    const QString assets = temp.filePath(QStringLiteral("assets"));
    writeFile(assets + QStringLiteral("/sample_model/manifest.json"), "{}");
    try {
        extractSamplePackage(assets, temp.filePath(QStringLiteral("support")));
        // This line runs only if the extraction returned without throwing.
        FAIL() << "no error";
    } catch (const SamplePackageError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("objects.jsonl")));
    }
}

// Only the first argument counts; an empty list or an empty first argument gives no path, and a
// non-ASCII path comes back unchanged.
TEST(InitialPath, FirstArgumentOnly) {
    EXPECT_FALSE(initialPathOf({}));
    EXPECT_FALSE(initialPathOf({""}));
    EXPECT_EQ(initialPathOf({"/gemi/blok", "/ikinci"}), QStringLiteral("/gemi/blok"));
    EXPECT_EQ(initialPathOf({"/gemi/İç blok"}), QStringLiteral("/gemi/İç blok"));
}

}  // namespace
}  // namespace qv
