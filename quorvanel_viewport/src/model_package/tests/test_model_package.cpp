/*
 * Opens package folders written by the fixture helpers through ModelPackage and pins what opening
 * checks and what it leaves for later. Opening reads the manifest and the index only; object
 * records are read from objects.jsonl at each look-up, through a cache of the 512 most recently
 * used objects, while index-only queries such as ids, layers, visibility and line ranges never
 * read a record. Corrupt manifests, index headers, offsets and records are driven to exact error
 * messages, with PackageFormatError for bad content and a plain PackageError for a missing file.
 * Layer groupings and name attributes replace layers and labels, raise revision counters and empty
 * the cache.
 */
#include <gtest/gtest.h>
#include <model_package/model_package.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <random>

#include "package_fixture.h"

namespace {

using qv::ModelPackage;
using qv::PackageError;
using qv::PackageFormatError;
using namespace qv::testing;

// Two root layers, a child under the first and a grandchild under it; objects on each, one without
// layer, one hidden, one without mesh.
FixturePackage smallPackage() {
    // Objects get render ids 1 to 7 in list order; Gizli's third field false makes it the hidden
    // one and Meshsiz's fourth field false the one without mesh.
    FixturePackage package;
    package.layers = {
        {"Gövde", std::nullopt, {10, 20, 30, 255}, true},
        {"Boru", std::nullopt, {200, 100, 50, 128}, true},
        {"Sac", 0, {1, 2, 3, 4}, true},
        {"İç", 2, {5, 6, 7, 8}, false},
    };
    package.objects = {
        {"Levha 1",
         0,
         true,
         true,
         {{"BLOK", "B1"}, {"POZ", " 101 "}},
         std::nullopt,
         std::array<double, 6>{0, 0, 0, 1200, 8.5, 300},
         {}},
        {"Boru 1", 1, true, true, {{"BLOK", "B2"}}, std::string("Kolon"), std::nullopt, {}},
        {"Sac 1", 2, true, true, {{"BLOK", "B1"}, {"POZ", "  "}}, std::nullopt, std::nullopt, {}},
        {"İç 1", 3, true, true, {}, std::nullopt, std::nullopt, {}},
        {"Katmansız", std::nullopt, true, true, {{"RENK", "kırmızı"}}, std::nullopt, std::nullopt, {}},
        {"Gizli", 0, false, true, {}, std::nullopt, std::nullopt, {}},
        {"Meshsiz", 0, true, false, {}, std::nullopt, std::nullopt, {}},
    };
    package.originMm = {1000, 2000, 3000};
    package.boundsMm = std::array<double, 6>{-10, -20, -30, 110, 220, 330};
    // These bounds give a size of 120 × 240 × 360 mm, max minus min, which the first test checks.
    return package;
}

// Each write goes to its own subfolder of one temporary directory, so table-driven cases pass
// distinct names to keep their packages apart.
class PackageTest : public ::testing::Test {
protected:
    QString write(const PackageFiles& files, const QString& name = QStringLiteral("pkg")) {
        const QString folder = dir_.filePath(name);
        writePackageFiles(folder, files);
        return folder;
    }
    // The path write() uses for the same name, for checks on file paths.
    QString folder(const QString& name = QStringLiteral("pkg")) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

TEST_F(PackageTest, OpensManifestAndIndex) {
    auto files = buildPackageFiles(smallPackage());
    files.manifest["summary"]["incomplete_meshes"] = 2;
    files.manifest["summary"]["synthetic_source_ids"] = 5;
    const auto package = ModelPackage::load(write(files));
    EXPECT_EQ(package->modelId(), QStringLiteral("6f1c2a3b-0000-4000-8000-000000000001"));
    EXPECT_EQ(package->fileName(), QStringLiteral("blok.3dm"));
    EXPECT_EQ(package->objectCount(), 7);
    EXPECT_EQ(package->meshFilePath(), folder() + QStringLiteral("/meshes.bin"));
    ASSERT_EQ(package->layers().size(), 4u);
    // The manifest colour {200, 100, 50, 128} packs as 0x80C86432: alpha 128 = 0x80 in the top
    // byte, then red 0xC8, green 0x64 and blue 0x32.
    EXPECT_EQ(package->layers()[1],
              (qv::ModelLayer{QStringLiteral("Boru"), std::nullopt, 0x80C86432u, true}));
    EXPECT_EQ(package->layers()[3].parent, 2);
    EXPECT_EQ(package->originMm(), (qv::Vec3{1000, 2000, 3000}));
    // 110 − (−10) = 120, 220 − (−20) = 240 and 330 − (−30) = 360.
    EXPECT_EQ(package->sizeMm(), (qv::Vec3{120, 240, 360}));
    EXPECT_EQ(package->boundsMinMm(), (qv::Vec3{-10, -20, -30}));
    // toScene subtracts the origin and turns millimetres into metres: (2500 − 1000, 2000 − 2000,
    // 2000 − 3000) / 1000 = (1.5, 0, −1).
    EXPECT_EQ(package->toScene({2500, 2000, 2000}), (qv::Vec3{1.5, 0, -1}));
    EXPECT_EQ(package->summary().objectCount, 7);
    EXPECT_EQ(package->summary().coarsenedMeshes, 0);
    EXPECT_EQ(package->warnings(),
              (QStringList{
                  QStringLiteral("2 nesnenin bazı yüzleri eksik çiziliyor."),
                  QStringLiteral("5 nesne/katmanın kaynak dosyada kimliği yok (eski Rhino biçimi); kimlikler "
                                 "dosyadaki sıradan türetildi ve dosya değişirse korunmaz.")}));
    EXPECT_EQ(package->cachedObjectCount(), 0) << "opening reads no record";
}

// Object count and visibility come from the manifest and the index, so they still work with
// objects.jsonl gone; only a record read throws.
TEST_F(PackageTest, OpensWithoutReadingObjectsFile) {
    const QString path = write(buildPackageFiles(smallPackage()));
    ASSERT_TRUE(QFile::remove(path + "/objects.jsonl"));
    const auto package = ModelPackage::load(path);
    EXPECT_EQ(package->objectCount(), 7);
    // Five of seven objects are visible: the hidden object and the one without mesh are left out.
    EXPECT_EQ(package->visibleRenderIds({true, true, true, true}).size(), 5u);
    EXPECT_THROW(package->objectAt(0), PackageError);
}

// An empty package answers look-ups with empty results rather than errors, and without bounds it
// has no size.
TEST_F(PackageTest, EmptyPackage) {
    const auto package = ModelPackage::load(write(buildPackageFiles(FixturePackage{})));
    EXPECT_EQ(package->objectCount(), 0);
    EXPECT_FALSE(package->objectAt(0));
    EXPECT_FALSE(package->objectById(QStringLiteral("00000000-0000-0000-0000-000000000000")));
    EXPECT_FALSE(package->sizeMm());
    EXPECT_TRUE(package->attributeExamples().empty());
}

// Each case damages a freshly built package in one way and names the exact message load must
// throw.
struct OpenErrorCase {
    const char* name;
    std::function<void(PackageFiles&)> corrupt;
    const char* message;
    bool prefixOnly = false;
};

// In the index header as these cases use it, byte 3 belongs to the magic, the u32 at 4 is the
// version and the u32 at 8 the stored count; each of these mismatches, and a manifest object_count
// that differs, even one of 2^60, gives the same message.
TEST_F(PackageTest, OpenErrors) {
    // The unsupported-format message prints the value the way JSON writes it, except that a text
    // appears without quotes: a missing format gives null, "2" gives 2.
    const std::vector<OpenErrorCase> cases = {
        {"index one byte short", [](PackageFiles& f) { f.index.pop_back(); },
         "objects.idx manifest ile uyuşmuyor"},
        {"index one byte long", [](PackageFiles& f) { f.index.push_back('\0'); },
         "objects.idx manifest ile uyuşmuyor"},
        {"other magic", [](PackageFiles& f) { f.index[3] = 'X'; }, "objects.idx manifest ile uyuşmuyor"},
        {"version 2", [](PackageFiles& f) { putU32(f.index, 4, 2); }, "objects.idx manifest ile uyuşmuyor"},
        {"stored count differs", [](PackageFiles& f) { putU32(f.index, 8, 6); },
         "objects.idx manifest ile uyuşmuyor"},
        {"object_count differs from index", [](PackageFiles& f) { f.manifest["object_count"] = 8; },
         "objects.idx manifest ile uyuşmuyor"},
        {"huge object_count", [](PackageFiles& f) { f.manifest["object_count"] = 1ull << 60; },
         "objects.idx manifest ile uyuşmuyor"},
        {"format 1", [](PackageFiles& f) { f.manifest["format"] = 1; }, "Desteklenmeyen paket biçimi: 1"},
        {"format missing", [](PackageFiles& f) { f.manifest.erase("format"); },
         "Desteklenmeyen paket biçimi: null"},
        {"format as text shows the text itself", [](PackageFiles& f) { f.manifest["format"] = "2"; },
         "Desteklenmeyen paket biçimi: 2"},
        {"format a fraction", [](PackageFiles& f) { f.manifest["format"] = 2.5; },
         "Desteklenmeyen paket biçimi: 2.5"},
        {"format a boolean", [](PackageFiles& f) { f.manifest["format"] = true; },
         "Desteklenmeyen paket biçimi: true"},
        {"manifest a list",
         [](PackageFiles& f) {
             f.manifest = nlohmann::ordered_json::array({1, 2});
         },
         "manifest.json bir nesne değil"},
        {"object_count a text", [](PackageFiles& f) { f.manifest["object_count"] = "7"; },
         "manifest.json beklenen yapıda değil: \"object_count\" bir tamsayı değil"},
        {"negative object_count", [](PackageFiles& f) { f.manifest["object_count"] = -1; },
         "manifest.json beklenen yapıda değil: \"object_count\" eksi olamaz"},
        {"source missing", [](PackageFiles& f) { f.manifest.erase("source"); },
         "manifest.json beklenen yapıda değil: \"source\" eksik"},
        {"bounds with two numbers",
         [](PackageFiles& f) {
             f.manifest["bounds_mm"]["min"] = {1, 2};
         },
         "manifest.json beklenen yapıda değil: \"min\" eksik sayı içeriyor"},
        {"model_id a number", [](PackageFiles& f) { f.manifest["model_id"] = 5; },
         "manifest.json beklenen yapıda değil: \"model_id\" bir metin değil"},
        {"meters_per_unit missing", [](PackageFiles& f) { f.manifest["source"].erase("meters_per_unit"); },
         "manifest.json beklenen yapıda değil: \"meters_per_unit\" eksik"},
        {"summary key missing", [](PackageFiles& f) { f.manifest["summary"].erase("triangle_count"); },
         "manifest.json beklenen yapıda değil: \"triangle_count\" eksik"},
        {"colour channel out of range", [](PackageFiles& f) { f.manifest["layers"][0]["color"][1] = 256; },
         "manifest.json beklenen yapıda değil: \"color\" 0 ile 255 arası tamsayılardan oluşmuyor"},
        {"layer visible missing", [](PackageFiles& f) { f.manifest["layers"][2].erase("visible"); },
         "manifest.json beklenen yapıda değil: \"visible\" eksik"},
        {"origin too short", [](PackageFiles& f) { f.manifest["origin_mm"] = {1.0}; },
         "manifest.json beklenen yapıda değil: \"origin_mm\" eksik sayı içeriyor"},
        {"layers not a list", [](PackageFiles& f) { f.manifest["layers"] = 3; },
         "manifest.json beklenen yapıda değil: \"layers\" bir liste değil"},
    };
    // Every case starts from an intact package and changes only what its lambda touches.
    for (const OpenErrorCase& row : cases) {
        SCOPED_TRACE(row.name);
        PackageFiles files = buildPackageFiles(smallPackage());
        row.corrupt(files);
        const QString path = write(files, QString::fromUtf8(row.name));
        try {
            ModelPackage::load(path);
            ADD_FAILURE() << "opened";
        } catch (const PackageFormatError& error) {
            EXPECT_EQ(error.message().toStdString(), std::string(row.message));
        }
    }
}

// A manifest cut off mid-object fails to parse and is reported with the same message as one whose
// top level is no object.
TEST_F(PackageTest, MalformedManifestTextIsNotAnObject) {
    const QString path = write(buildPackageFiles(smallPackage()));
    QFile file(path + "/manifest.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{\"format\": 2,");
    file.close();
    try {
        ModelPackage::load(path);
        ADD_FAILURE() << "opened";
    } catch (const PackageFormatError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("manifest.json bir nesne değil"));
    }
}

// `depth` nested arrays: at 100,000 levels deep enough to overflow the stack if a reader built it.
std::string nestedArrays(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// The top-level object counts as one level: 256 arrays inside it make 257 and fail, 255 make 256
// and still open.
TEST_F(PackageTest, DeeplyNestedManifestIsNotAnObject) {
    const struct {
        const char* name;
        std::function<std::string(PackageFiles)> manifestText;
    } rows[] = {
        {"deep member followed by the others",
         [](PackageFiles f) {
             // substr(1) drops the dump's opening brace, so the deep member comes first and every
             // other manifest member follows it unchanged.
             return "{\"deep\":" + nestedArrays(100000) + "," + f.manifest.dump().substr(1);
         }},
        {"deep layers",
         [](PackageFiles f) {
             // A placeholder text marks the spot where the deep arrays replace the layers value,
             // keeping all other members as they were.
             f.manifest["layers"] = "@layers@";
             std::string text = f.manifest.dump();
             const std::string placeholder = "\"@layers@\"";
             return text.replace(text.find(placeholder), placeholder.size(), nestedArrays(100000));
         }},
        {"one level beyond the limit",
         [](PackageFiles f) { return "{\"deep\":" + nestedArrays(256) + "," + f.manifest.dump().substr(1); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row writes a fresh package into its own folder and then overwrites only its
        // manifest.
        const PackageFiles files = buildPackageFiles(smallPackage());
        const QString path = write(files, QString::fromUtf8(row.name));
        QFile file(path + "/manifest.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const std::string text = row.manifestText(files);
        file.write(text.data(), static_cast<qint64>(text.size()));
        file.close();
        try {
            ModelPackage::load(path);
            ADD_FAILURE() << "opened";
        } catch (const PackageFormatError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("manifest.json bir nesne değil"));
        }
    }
    // At the limit the manifest still opens.
    const PackageFiles files = buildPackageFiles(smallPackage());
    const QString path = write(files, QStringLiteral("at the limit"));
    QFile file(path + "/manifest.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(
        QByteArray::fromStdString("{\"deep\":" + nestedArrays(255) + "," + files.manifest.dump().substr(1)));
    file.close();
    EXPECT_EQ(ModelPackage::load(path)->objectCount(), 7);
}

// PackageFormatError is caught first, so a missing file passes only as a plain PackageError, and
// its message must name the file.
TEST_F(PackageTest, MissingFilesAreFileErrors) {
    for (const char* name : {"manifest.json", "objects.idx"}) {
        SCOPED_TRACE(name);
        const QString path = write(buildPackageFiles(smallPackage()), QString::fromUtf8(name));
        ASSERT_TRUE(QFile::remove(path + "/" + name));
        try {
            ModelPackage::load(path);
            ADD_FAILURE() << "opened";
        } catch (const PackageFormatError&) {
            ADD_FAILURE() << "a missing file is not a format error";
        } catch (const PackageError& error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(name)));
        }
    }
}

// The future rethrows the loader's exception with its type intact, so callers can still tell
// format errors from file errors.
TEST_F(PackageTest, LoadAsyncCarriesTheErrorType) {
    auto files = buildPackageFiles(smallPackage());
    files.manifest["format"] = 3;
    const QString bad = write(files, "bad");
    const QString good = write(buildPackageFiles(smallPackage()), "good");
    EXPECT_EQ(ModelPackage::loadAsync(good).result()->objectCount(), 7);
    auto future = ModelPackage::loadAsync(bad);
    try {
        future.waitForFinished();
        ADD_FAILURE() << "opened";
    } catch (const PackageFormatError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Desteklenmeyen paket biçimi: 3"));
    }
}

// renderId is the index plus one; with no name attribute the label equals the name; userString
// returns the raw value with its spaces.
TEST_F(PackageTest, ObjectRecordFields) {
    const auto package = ModelPackage::load(write(buildPackageFiles(smallPackage())));
    const auto first = package->objectAt(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->renderId, 1);
    EXPECT_EQ(first->name, QStringLiteral("Levha 1"));
    EXPECT_EQ(first->label, QStringLiteral("Levha 1"));
    EXPECT_EQ(first->layer, 0);
    EXPECT_TRUE(first->hasMesh);
    EXPECT_EQ(first->geometry, QStringLiteral("brep"));
    EXPECT_EQ(first->sizeMm, (qv::Vec3{1200, 8.5, 300}));
    EXPECT_EQ(first->dimensionsLabel(), QStringLiteral("1200 × 8.5 × 300 mm"));
    EXPECT_EQ(first->userString(QStringLiteral("POZ")), QStringLiteral(" 101 "));
    EXPECT_EQ(first->userStrings.front().first, QStringLiteral("BLOK")) << "record order kept";

    const auto piped = package->objectByRenderId(2);
    ASSERT_TRUE(piped);
    // displayName puts the instance name before the object name, joined by a dash.
    EXPECT_EQ(piped->displayName(), QStringLiteral("Kolon — Boru 1"));
    // Without a size there is no dimensions label.
    EXPECT_FALSE(piped->dimensionsLabel());
    EXPECT_EQ(package->objectAt(4)->layer, std::nullopt);
    EXPECT_FALSE(package->objectAt(6)->hasMesh);
}

// A default object has no name, and a null instance name still falls back to the unnamed text.
TEST_F(PackageTest, DerivedTexts) {
    qv::ModelObject object;
    EXPECT_EQ(object.displayName(), QStringLiteral("(adsız)"));
    object.instanceName = QString();
    EXPECT_EQ(object.displayName(), QStringLiteral("(adsız)"));
    object.extentMm = std::vector<double>{19.96, 20.4, 5.0, 0.26};
    object.sizeMm = qv::Vec3{1, 2, 3};
    // When extentMm is present its four values are shown in place of sizeMm, each rounded as
    // pinned here.
    EXPECT_EQ(object.dimensionsLabel(), QStringLiteral("20.0 × 20 × 5 × 0.3 mm"));
}

// Indices run 0 to 6 and render ids 1 to 7; anything outside gives an empty result, not an error.
TEST_F(PackageTest, LookupsOutsideTheRange) {
    const auto package = ModelPackage::load(write(buildPackageFiles(smallPackage())));
    EXPECT_FALSE(package->objectAt(-1));
    EXPECT_FALSE(package->objectAt(7));
    EXPECT_FALSE(package->objectByRenderId(0));
    EXPECT_TRUE(package->objectByRenderId(7));
    EXPECT_FALSE(package->objectByRenderId(8));
}

// Ids match in lower or upper case, with or without hyphens; anything that is not exactly 32
// hexadecimal digits, a sign included, finds nothing.
TEST_F(PackageTest, LookupByUuid) {
    const auto files = buildPackageFiles(smallPackage());
    const auto package = ModelPackage::load(write(files));
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const QString text = QString::fromStdString(uuidText(files.ids[static_cast<size_t>(i)]));
        for (const QString& form :
             {text, text.toUpper(), QString(text).remove(u'-'), QString(text).remove(u'-').toUpper()}) {
            const auto object = package->objectById(form);
            ASSERT_TRUE(object) << form.toStdString();
            EXPECT_EQ(object->renderId, i + 1);
        }
    }
    const QString first = QString::fromStdString(uuidText(files.ids[0]));
    EXPECT_FALSE(package->objectById(first.left(first.size() - 1))) << "31 digits";
    EXPECT_FALSE(package->objectById(QString(first).replace(0, 1, u'g'))) << "not hexadecimal";
    EXPECT_FALSE(package->objectById(QString(first).replace(0, 2, QStringLiteral("+1")))) << "sign";
    // A well-formed id that no object has also finds nothing.
    EXPECT_FALSE(package->objectById(QStringLiteral("ffffffff-ffff-ffff-ffff-ffffffffffff")));
    EXPECT_FALSE(package->objectById(QString()));
}

// The index-only look-ups agree with the records both ways and read no record.
TEST_F(PackageTest, IndexOnlyLookupsMatchTheRecords) {
    // Both index-only look-ups run for every render id before any record is read, so the cache is
    // still empty afterwards.
    const auto files = buildPackageFiles(smallPackage());
    const auto package = ModelPackage::load(write(files));
    for (qint64 renderId = 1; renderId <= 7; ++renderId) {
        SCOPED_TRACE(renderId);
        const std::optional<QString> id = package->idOfRenderId(renderId);
        ASSERT_TRUE(id);
        EXPECT_EQ(*id, QString::fromStdString(uuidText(files.ids[static_cast<size_t>(renderId - 1)])));
        EXPECT_EQ(package->renderIdById(*id), renderId);
        EXPECT_EQ(package->renderIdById(id->toUpper().remove(u'-')), renderId);
    }
    EXPECT_EQ(package->cachedObjectCount(), 0);
    const auto object = package->objectByRenderId(3);
    ASSERT_TRUE(object);
    // The id from the index equals the objectId in the record.
    EXPECT_EQ(package->idOfRenderId(3), object->objectId);
    for (const qint64 outside : {qint64(0), qint64(-1), qint64(8)}) EXPECT_FALSE(package->idOfRenderId(outside));
    EXPECT_FALSE(package->renderIdById(QStringLiteral("ffffffff-ffff-ffff-ffff-ffffffffffff")));
    EXPECT_FALSE(package->renderIdById(QStringLiteral("not a uuid")));
}

// The layer an object counts on, from the index alone, agrees with its record.
TEST_F(PackageTest, LayerOfAnObjectFromTheIndexAlone) {
    // layerIndexOf takes an object index, 0 to 6, not a render id.
    const auto files = buildPackageFiles(smallPackage());
    const auto package = ModelPackage::load(write(files));
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(package->layerIndexOf(i), package->objectAt(i)->layer);
    }
    EXPECT_FALSE(package->layerIndexOf(-1));
    EXPECT_FALSE(package->layerIndexOf(7));
}

// Trace: reading 0 to 511 fills the cache; reading 0 again makes it the most recent, so reading
// 512 evicts 1, then the least recently used.
TEST_F(PackageTest, CacheKeepsThe512MostRecent) {
    FixturePackage big;
    for (int i = 0; i < 600; ++i) {
        big.objects.push_back({"Parça " + std::to_string(i), std::nullopt, true, true, {}, {}, {}, {}});
    }
    const QString path = write(buildPackageFiles(big));
    const auto package = ModelPackage::load(path);
    for (int i = 0; i < 512; ++i) {
        ASSERT_TRUE(package->objectAt(i));
    }
    EXPECT_EQ(package->cachedObjectCount(), 512);
    ASSERT_TRUE(package->objectAt(0));  // now the most recent
    ASSERT_TRUE(package->objectAt(512));
    EXPECT_EQ(package->cachedObjectCount(), 512);

    // Without the records file only cached objects can still be answered.
    ASSERT_TRUE(QFile::remove(path + "/objects.jsonl"));
    // 0, 512 and 2 come from the cache; only 1 has to go to the deleted file.
    EXPECT_EQ(package->objectAt(0)->name, QStringLiteral("Parça 0"));
    EXPECT_EQ(package->objectAt(512)->name, QStringLiteral("Parça 512"));
    EXPECT_EQ(package->objectAt(2)->name, QStringLiteral("Parça 2"));
    EXPECT_THROW(package->objectAt(1), PackageError) << "the least recently used was dropped";
    EXPECT_EQ(package->cachedObjectCount(), 512) << "a failed read caches nothing";
}

// Look-ups read objects.jsonl as it is now, as if they opened it for each record: a file replaced,
// rewritten or shortened after earlier look-ups is seen by the next look-up, which reads the new bytes
// or gives the error that the file now calls for.
TEST_F(PackageTest, LookupsSeeTheRecordsFileAsItIsNow) {
    // changedName swaps "Boru 1" for another six-character name, so every offset in the index
    // stays right.
    const PackageFiles files = buildPackageFiles(smallPackage());
    const auto changedName = [&files](const char* name) {
        std::string objects = files.objects;
        const size_t at = objects.find("Boru 1");
        return objects.replace(at, 6, name);
    };
    const auto writeBytes = [](const QString& path, const std::string& bytes, QIODevice::OpenMode mode) {
        QFile file(path);
        ASSERT_TRUE(file.open(mode));
        ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
                  static_cast<qint64>(bytes.size()));
    };
    // Each case changes objects.jsonl after a first look-up and states what objects 1 and 4 then
    // read.
    struct Case {
        const char* name;
        std::function<void(const QString& objectsPath)> change;
        const char* nameOfObject1;   // none: object 1 reads as before
        const char* errorOfObject4;  // none: object 4 reads
    };
    const std::vector<Case> cases = {
        {"replaced by a rename",
         [&](const QString& objectsPath) {
             // The new file replaces the old one under the same name, so a reader that kept its
             // first file open would still see "Boru 1".
             writeBytes(objectsPath + ".new", changedName("Boru 9"), QIODevice::WriteOnly);
             ASSERT_EQ(std::rename(QFile::encodeName(objectsPath + ".new").constData(),
                                   QFile::encodeName(objectsPath).constData()),
                       0);
         },
         "Boru 9", nullptr},
        {"rewritten in place, one byte longer",
         [&](const QString& objectsPath) {
             // ReadWrite opens without truncating; the new bytes cover the old ones and add one
             // line feed at the end.
             writeBytes(objectsPath, changedName("Boru 8") + "\n", QIODevice::ReadWrite);
         },
         "Boru 8", nullptr},
        {"shortened to its first three lines",
         [&](const QString& objectsPath) {
             // end lands just after the third line feed, so objects 0 to 2 keep their lines while
             // object 4's line lies past the new end.
             size_t end = 0;
             for (int line = 0; line < 3; ++line) end = files.objects.find('\n', end) + 1;
             ASSERT_TRUE(QFile::resize(objectsPath, static_cast<qint64>(end)));
         },
         nullptr, "objects.idx bozuk: 4. nesnenin satırı objects.jsonl dosyasının dışında"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const QString path = write(files, QString::fromUtf8(row.name));
        const auto package = ModelPackage::load(path);
        // This first look-up opens the records file before it is changed.
        ASSERT_EQ(package->objectAt(0)->name, QStringLiteral("Levha 1"));  // the file is open now
        row.change(path + "/objects.jsonl");
        EXPECT_EQ(package->objectAt(1)->name,
                  QString::fromUtf8(row.nameOfObject1 ? row.nameOfObject1 : "Boru 1"));
        if (row.errorOfObject4) {
            try {
                package->objectAt(4);
                ADD_FAILURE() << "read";
            } catch (const PackageFormatError& error) {
                EXPECT_EQ(error.message().toStdString(), std::string(row.errorOfObject4));
            }
        } else {
            EXPECT_EQ(package->objectAt(4)->name, QStringLiteral("Katmansız"));
        }
    }
}

// objects() yields the records in index order, render ids 1 to 7, and stores none of them in the
// cache.
TEST_F(PackageTest, SequenceReadsEveryObjectWithoutCaching) {
    const auto package = ModelPackage::load(write(buildPackageFiles(smallPackage())));
    int expectedId = 1;
    for (const qv::ModelObject& object : package->objects()) {
        EXPECT_EQ(object.renderId, expectedId++);
    }
    EXPECT_EQ(expectedId, 8);
    EXPECT_EQ(package->cachedObjectCount(), 0);
}

// setNameAttribute raises nameRevision and empties the cache only when the value changes, so the
// next reads rebuild their labels.
TEST_F(PackageTest, NameAttributeChoosesLabels) {
    const auto package = ModelPackage::load(write(buildPackageFiles(smallPackage())));
    package->objectAt(0);
    EXPECT_EQ(package->nameRevision(), 0);
    package->setNameAttribute(QStringLiteral("POZ"));
    EXPECT_EQ(package->nameRevision(), 1);
    EXPECT_EQ(package->cachedObjectCount(), 0);
    EXPECT_EQ(package->objectAt(0)->label, QStringLiteral("101")) << "trimmed";
    EXPECT_EQ(package->objectAt(2)->label, QStringLiteral("Sac 1")) << "blank value falls back to the name";
    EXPECT_EQ(package->objectAt(1)->label, QStringLiteral("Boru 1")) << "absent key falls back to the name";
    package->setNameAttribute(QStringLiteral("POZ"));
    EXPECT_EQ(package->nameRevision(), 1) << "same value: no change";
    package->setNameAttribute(std::nullopt);
    EXPECT_EQ(package->nameRevision(), 2);
    EXPECT_EQ(package->objectAt(0)->label, QStringLiteral("Levha 1"));
}

// With all flags true, render ids 6 (hidden) and 7 (no mesh) drop out; hiding Gövde also hides Sac
// and İç below it, leaving only Boru's 2 and the layerless 5.
TEST_F(PackageTest, VisibilityFromLayerFlags) {
    const auto package = ModelPackage::load(write(buildPackageFiles(smallPackage())));
    using Ids = std::vector<int>;
    // Objects: 1 Gövde, 2 Boru, 3 Sac (under Gövde), 4 İç (under Sac), 5 no layer, 6 hidden, 7 no mesh.
    EXPECT_EQ(package->visibleRenderIds({true, true, true, true}), (Ids{1, 2, 3, 4, 5}));
    EXPECT_EQ(package->visibleRenderIds({false, true, true, true}), (Ids{2, 5}))
        << "a hidden parent hides all below";
    // Hiding Sac removes 3 and, through its child İç, 4.
    EXPECT_EQ(package->visibleRenderIds({true, true, false, true}), (Ids{1, 2, 5}));
    EXPECT_EQ(package->visibleRenderIds({}), (Ids{5})) << "missing flags hide; no layer is always shown";
    // Only an object's own layer counts: object 3 on Sac is not taken in through its parent Gövde,
    // and the hidden 6 stays in.
    EXPECT_EQ(package->renderIdsInLayers({0, 3}), (Ids{1, 4, 6}))
        << "visibility not considered, mesh required";
    // Counts include hidden objects but not meshless ones: Gövde holds 1 and 6, since 7 has no
    // mesh.
    EXPECT_EQ(package->meshCountsByLayer(), (std::vector<int>{2, 1, 1, 1}));
    // sourceLayerNameOf takes a render id; 5 has no layer, and 0 and 8 are outside.
    EXPECT_EQ(package->sourceLayerNameOf(3), QStringLiteral("Sac"));
    EXPECT_FALSE(package->sourceLayerNameOf(5));
    EXPECT_FALSE(package->sourceLayerNameOf(0));
    EXPECT_FALSE(package->sourceLayerNameOf(8));
}

// With 0 under 3 under 2 under 0, each of the three is an ancestor of the others, so hiding İç
// alone hides objects 1, 3 and 4.
TEST_F(PackageTest, ParentCycleAndOutsideParentStayBounded) {
    FixturePackage cyclic = smallPackage();
    cyclic.layers[0].parent = 3;  // 0 → 3 → 2 → 0
    cyclic.layers[1].parent = 99;
    auto package = ModelPackage::load(write(buildPackageFiles(cyclic)));
    EXPECT_FALSE(package->layers()[1].parent) << "a parent outside the list reads as none";
    EXPECT_EQ(package->visibleRenderIds({true, true, true, true}), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(package->visibleRenderIds({true, true, true, false}), (std::vector<int>{2, 5}));
}

TEST_F(PackageTest, DeepLayerChainIsShownFromItsParent) {
    // 10,000 layers, each under the one before; objects on the first, the two middle and the last one.
    FixturePackage deep;
    constexpr int kDepth = 10000;
    for (int i = 0; i < kDepth; ++i) {
        std::string name("K");  // (not "K" + text: g++ 12 warns falsely on that)
        name += std::to_string(i);
        deep.layers.push_back({name, i == 0 ? std::nullopt : std::optional<int>(i - 1)});
    }
    // Objects on layers 0, 4999, 5000 and 9999 get render ids 1 to 4.
    for (const int layer : {0, kDepth / 2 - 1, kDepth / 2, kDepth - 1}) {
        deep.objects.push_back({"Nesne", layer, true, true, {}, std::nullopt, std::nullopt, {}});
    }
    const auto package = ModelPackage::load(write(buildPackageFiles(deep)));
    std::vector<bool> flags(kDepth, true);
    EXPECT_EQ(package->visibleRenderIds(flags), (std::vector<int>{1, 2, 3, 4}));
    // Hiding layer 5000 hides it and 9999 below it, so only render ids 1 and 2 stay.
    flags[kDepth / 2] = false;
    EXPECT_EQ(package->visibleRenderIds(flags), (std::vector<int>{1, 2})) << "hidden from the middle down";
    flags[kDepth / 2] = true;
    flags[kDepth - 1] = false;
    EXPECT_EQ(package->visibleRenderIds(flags), (std::vector<int>{1, 2, 3}));
    flags.assign(kDepth, true);
    // Layer 0 is an ancestor of every layer, so hiding it hides all four objects.
    flags[0] = false;
    EXPECT_EQ(package->visibleRenderIds(flags), (std::vector<int>{}));
}

// A grouping whose object count differs from the package's is ignored: grouping() stays null and
// the cache is kept.
TEST_F(PackageTest, GroupingReplacesLayers) {
    const auto package = ModelPackage::load(write(buildPackageFiles(smallPackage())));
    package->objectAt(0);
    qv::LayerGrouping wrongLength = qv::LayerGrouping::build({QStringLiteral("BLOK")}, {{}, {}});
    package->setGrouping(wrongLength);
    EXPECT_EQ(package->grouping(), nullptr);
    EXPECT_EQ(package->cachedObjectCount(), 1) << "an ignored grouping keeps the cache";

    std::vector<qv::UserStrings> strings;
    // Reading each object's user strings through objects() gives a grouping of the right length;
    // setting it empties the cache.
    for (const qv::ModelObject& object : package->objects()) {
        strings.push_back(object.userStrings);
    }
    package->setGrouping(qv::LayerGrouping::build({QStringLiteral("BLOK")}, strings));
    ASSERT_NE(package->grouping(), nullptr);
    EXPECT_EQ(package->cachedObjectCount(), 0);
    // Layers: B1, B2, Belirtilmemiş.
    ASSERT_EQ(package->layers().size(), 3u);
    EXPECT_EQ(package->layers()[2].name, QStringLiteral("Belirtilmemiş"));
    // Sac 1 has BLOK B1 and lands on layer 0; Katmansız has no BLOK and lands on the unspecified
    // layer 2.
    EXPECT_EQ(package->objectAt(2)->layer, 0);
    EXPECT_EQ(package->objectAt(4)->layer, 2);
    // manifestLayers() keeps the manifest's four layers while layers() shows the grouping's three.
    EXPECT_EQ(package->manifestLayers().size(), 4u);
    EXPECT_EQ(package->sourceLayerNameOf(3), QStringLiteral("Sac"))
        << "the source layer ignores the grouping";
    // Object 4 sits on manifest layer İç, which is not visible in the manifest: hidden under any grouping.
    EXPECT_EQ(package->visibleRenderIds({true, true, true}), (std::vector<int>{1, 2, 3, 5}));
    EXPECT_EQ(package->visibleRenderIds({false, true, true}), (std::vector<int>{2, 5}));
    // B1 holds 1 and 3, B2 holds 2, and the unspecified layer holds 4, 5 and 6; object 7 has no
    // mesh.
    EXPECT_EQ(package->meshCountsByLayer(), (std::vector<int>{2, 1, 3}));
    // Visibility is not considered here, so the hidden 6 and the manifest-hidden 4 are both
    // listed.
    EXPECT_EQ(package->renderIdsInLayers({2}), (std::vector<int>{4, 5, 6}));
    package->setGrouping(std::nullopt);
    EXPECT_EQ(package->layers().size(), 4u);
}

// Ranges are contiguous: each starts where the previous one ended and covers exactly one line with
// its line feed.
TEST_F(PackageTest, LineRangesComeFromTheIndexAndBadOnesAreEmpty) {
    PackageFiles files = buildPackageFiles(smallPackage());
    const auto package = ModelPackage::load(write(files));
    const auto ranges = package->objectLineRanges();
    ASSERT_EQ(ranges.size(), 7u);
    for (size_t i = 0; i < ranges.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ranges[i].start, i == 0 ? 0u : ranges[i - 1].end);
        const std::string line = files.objects.substr(ranges[i].start, ranges[i].end - ranges[i].start);
        EXPECT_EQ(line.back(), '\n');
        EXPECT_EQ(line.find('\n'), line.size() - 1);
    }
    EXPECT_EQ(ranges.back().end, files.objects.size());

    // Object 0's range runs backwards and the last one's end is far beyond any line.
    putU64(files.index, 16, 1000000);
    putU64(files.index, 16 + 32 * 7, 1ull << 62);
    const auto corrupt = ModelPackage::load(write(files, QStringLiteral("corrupt")))->objectLineRanges();
    // A backward or far too long range comes back as {0, 0} instead of throwing; object 1's range
    // is untouched because its start, object 0's end, did not change.
    EXPECT_EQ(corrupt[0], (ModelPackage::LineRange{0, 0}));
    EXPECT_EQ(corrupt[1], ranges[1]);
    EXPECT_EQ(corrupt[6], (ModelPackage::LineRange{0, 0}));
}

// groupingRevision rises only when the grouping changes: setting null over null, or an equal
// grouping, leaves it as it is.
TEST_F(PackageTest, GroupingRevisionRisesWithEveryNewGrouping) {
    const auto package = ModelPackage::load(write(buildPackageFiles(smallPackage())));
    std::vector<qv::UserStrings> strings;
    for (const qv::ModelObject& object : package->objects()) strings.push_back(object.userStrings);
    EXPECT_EQ(package->groupingRevision(), 0);
    package->setGrouping(std::nullopt);
    EXPECT_EQ(package->groupingRevision(), 0) << "same value: no change";
    package->setGrouping(qv::LayerGrouping::build({QStringLiteral("BLOK")}, strings));
    EXPECT_EQ(package->groupingRevision(), 1);
    const qv::LayerGrouping* first = package->grouping();
    package->setGrouping(qv::LayerGrouping::build({QStringLiteral("POZ")}, strings));
    EXPECT_EQ(package->groupingRevision(), 2);
    // The new grouping sits where the old one did: its address cannot tell them apart.
    EXPECT_EQ(package->grouping(), first);
    package->setGrouping(qv::LayerGrouping::build({QStringLiteral("POZ")}, strings));
    EXPECT_EQ(package->groupingRevision(), 2);
    package->setGrouping(std::nullopt);
    EXPECT_EQ(package->groupingRevision(), 3);
}

// One pair per key, with the value from the first record that has it and its spaces kept: B1 from
// object 0, not B2.
TEST_F(PackageTest, AttributeExamples) {
    const auto package = ModelPackage::load(write(buildPackageFiles(smallPackage())));
    const qv::UserStrings expected = {{QStringLiteral("BLOK"), QStringLiteral("B1")},
                                      {QStringLiteral("POZ"), QStringLiteral(" 101 ")},
                                      {QStringLiteral("RENK"), QStringLiteral("kırmızı")}};
    EXPECT_EQ(package->attributeExamples(), expected);
    // The examples come without filling the cache.
    EXPECT_EQ(package->cachedObjectCount(), 0);
}

// A null message means only the records-file prefix of the error message is checked.
struct RecordErrorCase {
    const char* name;
    std::function<void(PackageFiles&)> corrupt;
    qint64 index;  // the object read
    const char* message;
};

// Object i's line runs from the u64 at 16 + 32·i to the one at 16 + 32·(i + 1), so changing one
// offset moves both the end of one object and the start of the next.
TEST_F(PackageTest, CorruptIndexOffsetsAndRecordsGiveErrors) {
    const size_t n = 7;
    // A 2^62 end is reported as too long rather than outside the file, so the length limit decides
    // first; setting object 1's start to 10 cuts object 0's line after ten bytes, which fails as
    // JSON.
    const std::vector<RecordErrorCase> cases = {
        {"offset after the next one", [](PackageFiles& f) { putU64(f.index, 16, 1000000); }, 0,
         "objects.idx bozuk: 0. nesnenin satır aralığı geçersiz"},
        {"end offset past the file",
         [n](PackageFiles& f) { putU64(f.index, 16 + 32 * n, f.objects.size() + 10); }, 6,
         "objects.idx bozuk: 6. nesnenin satırı objects.jsonl dosyasının dışında"},
        {"huge range", [n](PackageFiles& f) { putU64(f.index, 16 + 32 * n, 1ull << 62); }, 6,
         "objects.idx bozuk: 6. nesnenin satırı çok uzun"},
        {"range of another length cuts the JSON", [](PackageFiles& f) { putU64(f.index, 16 + 32 * 1, 10); },
         0, nullptr},
        {"render_id a text",
         [](PackageFiles& f) {
             const auto at = f.objects.find("\"render_id\":1");
             f.objects.replace(at, 13, "\"render_id\":\"\"");
         },
         0, "objects.jsonl içindeki 0. nesne okunamadı: \"render_id\" bir tamsayı değil"},
        {"user string not a text",
         [](PackageFiles& f) {
             // "B2" and 2222 are the same length, so every line stays where the index says.
             const auto at = f.objects.find("\"B2\"");
             f.objects.replace(at, 4, "2222");
         },
         1, "objects.jsonl içindeki 1. nesne okunamadı: \"user_strings\" içinde \"BLOK\" bir metin değil"},
        {"record nested too deeply",
         [n](PackageFiles& f) {
             // The last line gains a deep member and one more member; the end offset follows.
             f.objects.insert(f.objects.size() - 2, ",\"deep\":" + nestedArrays(100000) + ",\"next\":1");
             // The insert goes before the line's closing brace and line feed; the last end offset
             // moves to the new file size so the range covers the whole line.
             putU64(f.index, 16 + 32 * n, f.objects.size());
         },
         6, "objects.jsonl içindeki 6. nesne okunamadı: nesting deeper than 256 levels"},
        {"invalid UTF-8 in a text",
         [](PackageFiles& f) {
             const auto at = f.objects.find("Boru 1");
             // The byte 0xFF never occurs in UTF-8, so decoding the name fails.
             f.objects[at + 1] = '\xff';
         },
         1, nullptr},
    };
    for (const RecordErrorCase& row : cases) {
        SCOPED_TRACE(row.name);
        PackageFiles files = buildPackageFiles(smallPackage());
        row.corrupt(files);
        const auto package = ModelPackage::load(write(files, QString::fromUtf8(row.name)));
        try {
            package->objectAt(row.index);
            ADD_FAILURE() << "read";
        } catch (const PackageFormatError& error) {
            if (row.message) {
                EXPECT_EQ(error.message().toStdString(), std::string(row.message));
            } else {
                EXPECT_TRUE(error.message().startsWith(QStringLiteral("objects.jsonl içindeki")))
                    << error.what();
            }
        }
        // A failed read leaves nothing in the cache.
        EXPECT_EQ(package->cachedObjectCount(), 0);
    }
}

// The u32 entries written from 24 + 32·7 onward are set to 7 to 13, none a valid object index 0 to
// 6, so an id look-up that reaches them throws.
TEST_F(PackageTest, CorruptSortedEntryGivesAnError) {
    PackageFiles files = buildPackageFiles(smallPackage());
    for (size_t k = 0; k < 7; ++k) {
        putU32(files.index, 24 + 32 * 7 + 4 * k, 7 + static_cast<std::uint32_t>(k));
    }
    const auto package = ModelPackage::load(write(files));
    try {
        package->objectById(QString::fromStdString(uuidText(files.ids[0])));
        ADD_FAILURE() << "found";
    } catch (const PackageFormatError& error) {
        EXPECT_TRUE(
            error.message().startsWith(QStringLiteral("objects.idx bozuk: sıralı bölümde geçersiz kayıt")));
    }
}

// Random byte changes in the index body and in the records: every call either answers or throws a
// PackageError; nothing reads outside its data (run under a sanitizer to see it).
TEST_F(PackageTest, RandomlyMutatedBytesNeverCrash) {
    // Even rounds change four bytes of the index after its 16-byte header, odd rounds four bytes
    // of the records; a load that fails skips the round.
    const PackageFiles pristine = buildPackageFiles(smallPackage());
    std::mt19937 random(12345);
    for (int round = 0; round < 200; ++round) {
        PackageFiles files = pristine;
        std::string& target = round % 2 == 0 ? files.index : files.objects;
        const size_t from = round % 2 == 0 ? 16 : 0;  // keep the index header so that it opens
        for (int change = 0; change < 4; ++change) {
            std::uniform_int_distribution<size_t> position(from, target.size() - 1);
            target[position(random)] = static_cast<char>(random() & 0xFF);
        }
        const QString path = write(files, QStringLiteral("m%1").arg(round));
        std::shared_ptr<ModelPackage> package;
        try {
            package = ModelPackage::load(path);
        } catch (const PackageError&) {
            continue;
        }
        // Look-ups may throw PackageError, but visibleRenderIds and meshCountsByLayer are called
        // outside any try and must not throw at all.
        for (qint64 i = 0; i < package->objectCount(); ++i) {
            try {
                package->objectAt(i);
            } catch (const PackageError&) {
            }
            try {
                package->objectById(QString::fromStdString(uuidText(pristine.ids[static_cast<size_t>(i)])));
            } catch (const PackageError&) {
            }
        }
        package->visibleRenderIds({true, true, true, true});
        package->meshCountsByLayer();
        try {
            package->attributeExamples();
        } catch (const PackageError&) {
        }
        // Each round's package is deleted so that 200 rounds do not pile up in the temporary
        // folder.
        QDir(path).removeRecursively();
    }
}

// Object 2 has no bounds; every other object i has min (i, 0, 0) and max (i + 1, 2, 3).
TEST_F(PackageTest, BoxesAreReadInTheOrderAskedAndUnreadableRecordsHaveNone) {
    FixturePackage package;
    for (int i = 0; i < 6; ++i) {
        FixtureObject object{"Parça", std::nullopt, true, true, {}, std::nullopt, std::nullopt, {}};
        if (i != 2) object.boundsMm = std::array<double, 6>{double(i), 0, 0, double(i) + 1, 2, 3};
        package.objects.push_back(object);
    }
    PackageFiles files = buildPackageFiles(package);
    // Object 4's record is no JSON any more.
    size_t line = 0;
    // After four line feeds, line points at the start of object 4's line; its first byte becomes
    // '#', so that record no longer parses.
    for (int i = 0; i < 4; ++i) line = files.objects.find('\n', line) + 1;
    files.objects[line] = '#';
    const auto loaded = ModelPackage::load(write(files));

    // Results line up one for one with the asked list: -1 and 6 are outside, 2 has no box and 4 is
    // unreadable, all giving empty, while 3 asked twice gives its box twice.
    const std::vector<qint64> asked{5, 0, 1, 2, 3, 4, -1, 6, 3};
    const auto boxes = loaded->boxesAt(asked);
    ASSERT_EQ(boxes.size(), asked.size());
    for (size_t i = 0; i < asked.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "index " << asked[i]);
        const qint64 index = asked[i];
        const bool hasBox = index >= 0 && index < 6 && index != 2 && index != 4;
        ASSERT_EQ(boxes[i].has_value(), hasBox);
        if (!hasBox) continue;
        EXPECT_EQ(boxes[i]->min, (qv::Vec3{double(index), 0, 0}));
        EXPECT_EQ(boxes[i]->max, (qv::Vec3{double(index) + 1, 2, 3}));
        // The same box as the object itself has.
        EXPECT_EQ(loaded->objectAt(index)->boundsMinMm, boxes[i]->min);
    }
    // boxesAt gives an empty box for the unreadable record where objectAt throws.
    EXPECT_THROW(loaded->objectAt(4), PackageFormatError);
    EXPECT_TRUE(loaded->boxesAt({}).empty());
}

}  // namespace
