// The reader against packages that the ship generator writes: every object found by index, render
// id and UUID with the generator's own record of it, and the generator's damaged variants refused
// with the reader's messages.

#include <gtest/gtest.h>
#include <model_package/model_package.h>
#include <shipgen/ship_model.h>

#include <QTemporaryDir>
#include <filesystem>

namespace {

using kv::shipgen::Corruption;

// Writes a 300-object package and checks that each written object is reached three ways (by index,
// by the render id read back, and by its UUID string in upper case) and that all three give the
// same record.
TEST(ModelPackageShipgen, EveryObjectFoundThreeWays) {
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.filePath(QStringLiteral("ship")).toStdString();
    kv::shipgen::ShipOptions options;
    options.target_objects = 300;
    options.detail = 1;
    const kv::shipgen::ShipPackage ship = kv::shipgen::writeShipPackage(folder, options);

    // load() returns a pointer-like handle; the ASSERTs that follow stop the test early so that
    // later indexing into layers() and objects stays in range.
    const auto package = qv::ModelPackage::load(QString::fromStdString(folder.string()));
    ASSERT_EQ(package->objectCount(), static_cast<int>(ship.objects.size()));
    EXPECT_EQ(package->modelId(), QString::fromStdString(ship.model_id.to_string()));
    ASSERT_EQ(package->layers().size(), ship.layer_paths.size());
    // Layers are matched by position, and each layer name only has to end the generator's path for
    // that layer, so the reader keeps the generator's layer order.
    for (size_t i = 0; i < ship.layer_paths.size(); ++i) {
        EXPECT_TRUE(QString::fromStdString(ship.layer_paths[i]).endsWith(package->layers()[i].name));
    }

    // One slot per layer index; an object counts only when it has both a mesh and a layer, so
    // objects without a layer add to no slot.
    std::vector<int> expectedMeshCounts(package->layers().size(), 0);
    for (size_t i = 0; i < ship.objects.size(); ++i) {
        const kv::shipgen::WrittenObject& written = ship.objects[i];
        SCOPED_TRACE(written.name);
        const auto byIndex = package->objectAt(static_cast<qint64>(i));
        ASSERT_TRUE(byIndex);
        EXPECT_EQ(byIndex->name, QString::fromStdString(written.name));
        EXPECT_EQ(byIndex->hasMesh, written.has_mesh);
        EXPECT_EQ(byIndex->layer.has_value(), written.layer.has_value());
        const auto byRenderId = package->objectByRenderId(byIndex->renderId);
        ASSERT_TRUE(byRenderId);
        EXPECT_EQ(byRenderId->objectId, byIndex->objectId);
        const auto byId = package->objectById(QString::fromStdString(written.id.to_string()).toUpper());
        ASSERT_TRUE(byId);
        // Render ids run from 1 in written order: index 0 has render id 1, and index 299 has 300.
        EXPECT_EQ(byId->renderId, static_cast<int>(i + 1));
        if (written.has_mesh && written.layer) {
            ++expectedMeshCounts[static_cast<size_t>(*written.layer)];
        }
    }
    EXPECT_EQ(package->meshCountsByLayer(), expectedMeshCounts);

    // With every layer shown, each render id returned maps back to written index renderId − 1, and
    // that object must be both visible and meshed.
    const std::vector<bool> allShown(package->layers().size(), true);
    for (int renderId : package->visibleRenderIds(allShown)) {
        const kv::shipgen::WrittenObject& written = ship.objects[static_cast<size_t>(renderId - 1)];
        EXPECT_TRUE(written.visible && written.has_mesh) << written.name;
    }
}

// Each row writes a fresh package to its own temporary folder and damages it one way; load must
// then throw PackageFormatError with exactly that row's message.
TEST(ModelPackageShipgen, DamagedPackagesAreRefused) {
    const struct {
        Corruption kind;
        const char* message;
    } rows[] = {
        {Corruption::ManifestBadJson, "manifest.json bir nesne değil"},
        {Corruption::ManifestFormat1, "Desteklenmeyen paket biçimi: 1"},
        {Corruption::ManifestFormat3, "Desteklenmeyen paket biçimi: 3"},
        {Corruption::ManifestMissingField, "manifest.json beklenen yapıda değil: \"model_id\" eksik"},
        {Corruption::IdxSize, "objects.idx manifest ile uyuşmuyor"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        QTemporaryDir dir;
        const std::filesystem::path folder = dir.filePath(QStringLiteral("ship")).toStdString();
        kv::shipgen::ShipOptions options;
        options.detail = 1;
        kv::shipgen::writeShipPackage(folder, options);
        kv::shipgen::corruptPackage(folder, row.kind);
        try {
            qv::ModelPackage::load(QString::fromStdString(folder.string()));
            // Reached only when load returns instead of throwing; any other exception type escapes
            // the catch and fails the test as well.
            ADD_FAILURE() << "opened";
        } catch (const qv::PackageFormatError& error) {
            EXPECT_EQ(error.message().toStdString(), std::string(row.message));
        }
    }
}

// With a bad end offset in the index, load still succeeds and the first record still reads; only
// reading the final record throws.
TEST(ModelPackageShipgen, WrongEndOffsetFailsOnlyTheLastRecord) {
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.filePath(QStringLiteral("ship")).toStdString();
    kv::shipgen::ShipOptions options;
    options.detail = 1;
    const auto ship = kv::shipgen::writeShipPackage(folder, options);
    kv::shipgen::corruptPackage(folder, Corruption::IdxEndOffset);
    const auto package = qv::ModelPackage::load(QString::fromStdString(folder.string()));
    EXPECT_TRUE(package->objectAt(0));
    EXPECT_THROW(package->objectAt(package->objectCount() - 1), qv::PackageFormatError);
}

}  // namespace
