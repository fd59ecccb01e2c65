// Every file of a model folder that the program rewrites keeps a copy of what it could not read: a
// damaged, newer or partly refused file survives byte for byte as "<name>.eski" after the first save,
// once; a clean file is replaced without a copy.
#include <app_data/lost_file_aside.h>
#include <clash_review/clash_review.h>
#include <gtest/gtest.h>
#include <model_files/model_notes.h>
#include <model_orientation/model_orientation.h>
#include <notes/note_book.h>
#include <part_naming/part_naming.h>
#include <ship_reference/ship_reference.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
using namespace qv;

// Gives empty bytes for a missing or unopenable file, so a comparison with the expected bytes
// fails instead of aborting the test.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT here only returns from this helper; the calling test goes on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A compact dump, used to build damaged variants that differ from the clean content only where the
// test edited the JSON.
QByteArray dump(const Json& json) {
    return QByteArray::fromStdString(json.dump());
}

// Each call makes a new record; the callers derive the length from the list size, so each save
// differs from the one before.
MeasurementPtr distance(double length) {
    return std::make_shared<const Measurement>(MeasureTool::distance,
                                               std::vector<Vec3d>{{0, 0, 0}, {length, 0, 0}});
}

// Every view gets the same valid camera, so only the name tells two apart.
SavedView view(const QString& name) {
    SavedView made;
    made.name = name;
    made.camera = CameraPose{{1, 2, 3}, 500, 0.5, 0.25};
    return made;
}

std::unique_ptr<NoteBook> localBook(const QString& folder) {
    return std::make_unique<NoteBook>(std::filesystem::path(folder.toStdString()), NoteLevel::write,
                                      "ayse", "model-1", "Ayşe", "", NoteBook::SyncSender());
}

// One rewritten file: how the program reads it and then saves a change (the way its owner does), and
// how to add a record its reader refuses (none where the reader keeps everything it does not know).
struct ModelFile {
    const char* name;
    std::function<void(const QString& folder)> loadAndChange;
    std::function<void(Json&)> addRefusedRecord;
    // The format the clean file carries; the "newer format" case writes one more, so
    // notes-cache.json with format 2 is damaged with 3.
    int format = 1;
};

// Each loadAndChange changes something relative to what it loaded, so two calls in a row still
// produce two different saves.
std::vector<ModelFile> modelFiles() {
    return {
        {"measurements.json",
         [](const QString& folder) {
             std::vector<MeasurementPtr> list = ModelNotes::loadMeasurements(folder);
             list.push_back(distance(100 + double(list.size())));
             ModelNotes::saveMeasurements(folder, list);
         },
         [](Json& file) { file["measurements"].push_back(Json{{"tool", "yok"}}); }},
        {"views.json",
         [](const QString& folder) {
             std::vector<SavedView> list = ModelNotes::loadViews(folder);
             // The name counts up from the size of the loaded list, so each call adds a distinct
             // view.
             list.push_back(view(QStringLiteral("Görünüm %1").arg(list.size() + 1)));
             ModelNotes::saveViews(folder, list);
         },
         [](Json& file) { file["views"].push_back(Json{{"name", ""}}); }},
        {"orientation.json",
         [](const QString& folder) {
             ModelOrientation orientation = ModelOrientation::load(folder);
             // Flips between two axes, so every call changes the file whatever was loaded; setBow
             // saves by itself, so no save call follows.
             orientation.setBow(orientation.bow() == BowAxis::minusY ? BowAxis::plusY : BowAxis::minusY);
         },
         [](Json& file) { file["bow"] = "PlusX"; }},
        {"reference.json",
         [](const QString& folder) {
             ShipReference reference = ShipReference::load(folder).value_or(ShipReference{});
             reference.frame0Mm += 100;
             reference.save(folder);
         },
         [](Json& file) { file["zones"].push_back(Json{{"from", "a"}, {"spacing_mm", 600}}); }},
        {"clash-review.json",
         [](const QString& folder) {
             ClashReview review = ClashReview::load(folder);
             // The key is derived from the current dismissed count, so each call dismisses a new
             // group instead of repeating one already set.
             const QString key = QStringLiteral("grup-%1").arg(review.dismissed(QStringLiteral("kendi")).size());
             review.setDismissed(QStringLiteral("kendi"), key, true);
         },
         [](Json& file) { file["dismissed"]["diğer"] = Json{1, "anahtar"}; }},
        {"naming.json",
         [](const QString& folder) {
             QMap<QString, PozMode> modes = PartNaming::savedPoz(folder);
             modes.insert(QStringLiteral("Katman %1").arg(modes.size()), PozMode::never);
             PartNaming::choosePoz(folder, modes);
             // Waits for the writes started by choosePoz, so the file can be read right after.
             PartNaming::waitForWrites();
         },
         nullptr},
        {"notes-cache.json",
         [](const QString& folder) {
             // Creating a note makes the book rewrite notes-cache.json, whose format is 2, as the
             // last field of this entry says.
             localBook(folder)->create("", NoteKind::info, 0, NoteVisibility::firm, "", "Bir not");
         },
         [](Json& file) { file["outbox"].push_back(Json{{"op", "create"}}); }, 2},
    };
}

class LostFilesAside : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path();
        // The lambda is connected with a context object owned by the fixture, so the connection
        // ends together with the fixture.
        QObject::connect(&LostFileNotices::instance(), &LostFileNotices::setAside, &context,
                         [this](const QString& path, const QString& aside) { notices.append({path, aside}); });
    }

    // The file as the program writes it after one change in an empty folder.
    QByteArray cleanBytes(const ModelFile& file) {
        // A separate empty folder, so the clean bytes are what the program writes when starting
        // from nothing.
        QTemporaryDir fresh;
        file.loadAndChange(fresh.path());
        return readAll(QDir(fresh.path()).filePath(QString::fromLatin1(file.name)));
    }

    QStringList asides(const ModelFile& file) const {
        // Matches every name that starts with the file name plus ".eski", numbered copies
        // included, so a second copy would appear as an extra entry.
        return QDir(folder).entryList({QString::fromLatin1(file.name) + QStringLiteral(".eski*")}, QDir::Files,
                                      QDir::Name);
    }

    QTemporaryDir dir;
    QString folder;
    QObject context;
    QList<QPair<QString, QString>> notices;
};

TEST_F(LostFilesAside, EveryRewrittenFileKeepsWhatItCouldNotRead) {
    for (const ModelFile& file : modelFiles()) {
        SCOPED_TRACE(file.name);
        const QByteArray clean = cleanBytes(file);
        ASSERT_FALSE(clean.isEmpty());
        // Parsed so that the "newer format" and "refused record" damages can be built by editing
        // the clean content.
        const Json cleanJson = Json::parse(clean.toStdString());
        Json newer = cleanJson;
        newer["format"] = file.format + 1;

        struct Damage {
            const char* what;
            QByteArray bytes;
        };
        // For example, with a clean file of 90 bytes, "cut short" keeps the first 60 bytes.
        std::vector<Damage> damages{
            {"cut short", clean.left(clean.size() * 2 / 3)},
            {"not an object", "[" + clean + "]"},
            {"not JSON", QByteArray("\x89PNG\r\n\x1a\n", 8) + clean},
            {"a newer format", dump(newer)},
            {"nested too deep", QByteArray(30000, '[') + QByteArray(30000, ']')},
        };
        // Files whose reader keeps everything have no refused-record case.
        if (file.addRefusedRecord) {
            Json mixed = cleanJson;
            file.addRefusedRecord(mixed);
            damages.push_back({"a refused record among good ones", dump(mixed)});
        }

        const QString path = QDir(folder).filePath(QString::fromLatin1(file.name));
        for (const Damage& damage : damages) {
            SCOPED_TRACE(damage.what);
            writeBytes(path, damage.bytes);
            notices.clear();
            // Two load-and-save rounds: the first must set the damaged bytes aside, and the second
            // reads the program's own file and must not add a second copy.
            file.loadAndChange(folder);
            file.loadAndChange(folder);
            QCoreApplication::processEvents();  // notices of a writer thread arrive queued
            EXPECT_EQ(asides(file), QStringList{QString::fromLatin1(file.name) + QStringLiteral(".eski")});
            EXPECT_EQ(readAll(path + QStringLiteral(".eski")), damage.bytes);
            // Exactly one notice, which comes from the first round only.
            ASSERT_EQ(notices.size(), 1);
            EXPECT_EQ(notices[0].first, path);
            EXPECT_EQ(notices[0].second, path + QStringLiteral(".eski"));
            // The file now holds the program's own content again.
            EXPECT_NE(readAll(path), damage.bytes);
            // Removed so the next damage starts with no copy and asides() again expects a single
            // name.
            ASSERT_TRUE(QFile::remove(path + QStringLiteral(".eski")));
        }

        // A clean file: one round must replace it with no copy and no notice.
        writeBytes(path, clean);
        notices.clear();
        file.loadAndChange(folder);
        QCoreApplication::processEvents();
        EXPECT_TRUE(asides(file).isEmpty());
        EXPECT_TRUE(notices.isEmpty());
        // Shows that the change was actually saved.
        EXPECT_NE(readAll(path), clean);
        // Removed so the next entry's file is the only one this entry leaves nothing behind for.
        ASSERT_TRUE(QFile::remove(path));
    }
}

// A copy already there is never overwritten: the next free number is used.
TEST_F(LostFilesAside, AnEarlierCopyIsKept) {
    const QString path = QDir(folder).filePath(QStringLiteral("measurements.json"));
    writeBytes(path + QStringLiteral(".eski"), "ilk");
    writeBytes(path + QStringLiteral(".eski2"), "ikinci");
    // Format 2 is not readable as format 1, so the load marks this file.
    writeBytes(path, "{\"format\": 2}");
    ASSERT_TRUE(ModelNotes::loadMeasurements(folder).empty());
    ASSERT_TRUE(ModelNotes::saveMeasurements(folder, {distance(5)}));
    EXPECT_EQ(readAll(path + QStringLiteral(".eski")), "ilk");
    EXPECT_EQ(readAll(path + QStringLiteral(".eski2")), "ikinci");
    // For example, .eski and .eski2 are taken, so the copy goes to .eski3.
    EXPECT_EQ(readAll(path + QStringLiteral(".eski3")), "{\"format\": 2}");
    EXPECT_EQ(ModelNotes::loadMeasurements(folder).size(), 1u);
}

// Clearing the list of a damaged file removes it only after the copy is made.
TEST_F(LostFilesAside, RemovingADamagedFileKeepsACopy) {
    const QString path = QDir(folder).filePath(QStringLiteral("views.json"));
    writeBytes(path, "{\"format\": 1, \"views\": [");
    ASSERT_TRUE(ModelNotes::loadViews(folder).empty());
    // The empty list removes the file, but the damaged content must be copied first.
    ASSERT_TRUE(ModelNotes::saveViews(folder, {}));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(readAll(path + QStringLiteral(".eski")), "{\"format\": 1, \"views\": [");
}

// The mark belongs to the file as read: the same file named another way is still it; a file put in its
// place by someone else since is not, and is replaced without a copy.
TEST_F(LostFilesAside, OnlyTheFileThatWasReadIsCopied) {
    const QString path = QDir(folder).filePath(QStringLiteral("measurements.json"));
    writeBytes(path, "bozuk");
    ASSERT_TRUE(ModelNotes::loadMeasurements(folder).empty());
    // The same folder spelled through its parent and a trailing "/.", so the path text differs
    // from the one used for loading.
    const QString sameFolder = folder + QStringLiteral("/../") + QDir(folder).dirName() + QStringLiteral("/.");
    ASSERT_TRUE(ModelNotes::saveMeasurements(sameFolder, {distance(1)}));
    EXPECT_EQ(readAll(path + QStringLiteral(".eski")), "bozuk");
    ASSERT_TRUE(QFile::remove(path + QStringLiteral(".eski")));

    writeBytes(path, "bozuk");
    ASSERT_TRUE(ModelNotes::loadMeasurements(folder).empty());
    writeBytes(path + QStringLiteral(".başkası"), "{\"format\": 1, \"measurements\": []}");
    // Renaming another file over the path keeps the name but puts a different file in place, so
    // the mark made on the earlier file no longer applies.
    ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".başkası")).constData(),
                       QFile::encodeName(path).constData()),
              0);
    notices.clear();
    ASSERT_TRUE(ModelNotes::saveMeasurements(folder, {distance(2)}));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".eski")));
    EXPECT_TRUE(notices.isEmpty());
}

// When no copy can be made, the damaged file is left as it is and the write reports failure.
TEST_F(LostFilesAside, NoCopyNoReplacement) {
    const QString path = QDir(folder).filePath(QStringLiteral("measurements.json"));
    writeBytes(path, "bozuk");
    // Fills .eski and .eski2 up to .eski100 (n = 1 adds no number), so no name is left free for
    // the copy.
    for (int n = 1; n <= 100; ++n)
        writeBytes(path + QStringLiteral(".eski") + (n > 1 ? QString::number(n) : QString()), "dolu");
    ASSERT_TRUE(ModelNotes::loadMeasurements(folder).empty());
    EXPECT_FALSE(ModelNotes::saveMeasurements(folder, {distance(1)}));
    // With no copy possible, the unreadable file stays exactly as it was.
    EXPECT_EQ(readAll(path), "bozuk");
}

}  // namespace
