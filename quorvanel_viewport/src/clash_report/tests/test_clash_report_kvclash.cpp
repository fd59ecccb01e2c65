// Reports written by the real clash program parse to the clashes the packages were built with.
#include <clash_report/clash_report.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

#include "shipgen/package_writer.h"
#include "shipgen/ship_model.h"

namespace qv {
namespace {

// The program's path is fixed at build time through the KVCLASH_PATH macro. Every test that runs
// the clash program starts it from here.
const QString kKvclash = QStringLiteral(KVCLASH_PATH);

// Runs the clash program on the folders with the given options; returns the report text.
QByteArray runKvclash(const QStringList& folders, const QStringList& options, const QTemporaryDir& work) {
    // All runs in one test write to the same file in the shared work folder.
    const QString output = work.filePath(QStringLiteral("report.json"));
    // The old report is deleted first, so a run that writes no report cannot leave the previous
    // run's report to be parsed.
    QFile::remove(output);
    QProcess process;
    // Arguments are the model folders first, then the caller's options, then quiet mode and the
    // output file.
    process.start(kKvclash, folders + options +
                                QStringList{QStringLiteral("--quiet"), QStringLiteral("--output"), output});
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in void functions. A
    // failure is recorded and the report is still read.
    EXPECT_TRUE(process.waitForFinished(60000));
    // The program's standard error is attached to the failure message, so its complaint shows in
    // the test log.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return readClashReportFile(output);
}

// The report holds ids as text, so generator ids are compared through to_string.
QString text(const kv::shipgen::Uuid& id) {
    return QString::fromStdString(id.to_string());
}

// The mesh file keeps metres as 32-bit floats: a few hundredths of a millimetre at ship coordinates.
constexpr double kMeshRoundingMm = 0.05;

// Asks the generator for about 150 objects at detail 1. Its clashes list then describes the
// designed contacts, three of them, as asserted below.
TEST(ClashReportFromKvclash, ShipBlockGivesTheDesignedClashes) {
    QTemporaryDir work;
    kv::shipgen::ShipOptions options;
    options.target_objects = 150;
    options.detail = 1;
    const auto ship =
        kv::shipgen::writeShipPackage(work.filePath(QStringLiteral("ship")).toStdString(), options);
    // The loop below compares by index, so the report must list clashes in the generator's order.
    // Index 0 is the penetration pair.
    ASSERT_EQ(ship.clashes.size(), 3u);
    const QStringList folder{work.filePath(QStringLiteral("ship"))};

    // Default rules: the pipe through the frame is the one penetration.
    const ClashReport plain = ClashReport::parse(runKvclash(folder, {}, work).toStdString());
    EXPECT_EQ(plain.modelId(), text(ship.model_id));
    ASSERT_EQ(plain.clashes().size(), 1u);
    EXPECT_TRUE(plain.clashes()[0].penetration);
    EXPECT_EQ(plain.clashes()[0].first, text(ship.clashes[0].first));
    EXPECT_EQ(plain.clashes()[0].second, text(ship.clashes[0].second));
    EXPECT_EQ(plain.summary().penetrations, 1);
    // The generator builds one object without a mesh and one approximate object, so each count is
    // exactly one.
    EXPECT_EQ(plain.summary().objectsWithoutMesh, 1);
    EXPECT_EQ(plain.summary().approximateObjects, 1);
    EXPECT_GT(plain.summary().hiddenObjects, 0);
    EXPECT_EQ(plain.summary().warnings().size(), 4);  // the generator builds one of each

    // 50 mm clearance: the bracket and the pump become clearance clashes at their designed gaps.
    const ClashReport wide = ClashReport::parse(
        runKvclash(folder, {QStringLiteral("--clearance-mm"), QStringLiteral("50.0")}, work).toStdString());
    // With 50 mm clearance all three designed pairs are reported: the penetration plus the two
    // gaps under 50 mm.
    ASSERT_EQ(wide.clashes().size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(ship.clashes[k].description);
        const Clash& clash = wide.clashes()[k];
        EXPECT_EQ(clash.first, text(ship.clashes[k].first));
        EXPECT_EQ(clash.second, text(ship.clashes[k].second));
        EXPECT_EQ(clash.penetration, ship.clashes[k].kind == kv::shipgen::ExpectedClash::Kind::Penetration);
        // Gaps are compared within the mesh's float rounding, not exactly.
        EXPECT_NEAR(clash.distanceMm, ship.clashes[k].gap_mm, kMeshRoundingMm);
        // The rule is an index into the report's rules. It is bounds-checked before use, so a bad
        // index fails the test instead of reading past the vector.
        EXPECT_LT(std::size_t(clash.rule), wide.rules().size());
        EXPECT_EQ(wide.rules()[std::size_t(clash.rule)].clearanceMm, 50.0);
    }
    EXPECT_EQ(wide.summary().penetrations, 1);
    EXPECT_EQ(wide.summary().clearanceViolations, 2);
}

TEST(ClashReportFromKvclash, StagedSampleReportParses) {
    // A sample folder staged at build time. Its stored report must belong to the model described
    // by its manifest.
    const QString folder = QStringLiteral(QV_SAMPLE_MODEL_DIR);
    const ClashReport report =
        ClashReport::parse(readClashReportFile(folder + QStringLiteral("/clashes.json")).toStdString());
    QFile manifest(folder + QStringLiteral("/manifest.json"));
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    // Builds the exact text "model_id": "<id>", so it relies on the manifest having one space
    // after the colon.
    EXPECT_TRUE(manifest.readAll().contains(("\"model_id\": \"" + report.modelId() + "\"").toUtf8()));
    EXPECT_FALSE(report.rules().empty());
    EXPECT_FALSE(report.clashes().empty());
}

// An axis-aligned cube with edge `size`, starting at corner `lo`. Example: {0, 0, 0} with size 100
// spans 0 to 100 on every axis.
kv::shipgen::ObjectSpec box(const char* name, std::array<double, 3> lo, double size, std::uint64_t layer) {
    kv::shipgen::ObjectSpec spec;
    spec.name = name;
    spec.layer = layer;
    const double x0 = lo[0], y0 = lo[1], z0 = lo[2];
    const double x1 = x0 + size, y1 = y0 + size, z1 = z0 + size;
    // Corners 0 to 3 are the bottom face at z0, and corners 4 to 7 are the same x,y at z1.
    spec.positions_mm = {x0, y0, z0, x1, y0, z0, x1, y1, z0, x0, y1, z0,
                         x0, y0, z1, x1, y0, z1, x1, y1, z1, x0, y1, z1};
    // Two triangles per face, twelve in all. The bottom triangle 0,2,1 has a downward normal and
    // the top 4,5,6 an upward one, so the normals point out of the cube.
    spec.indices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                    1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    return spec;
}

TEST(ClashReportFromKvclash, TwoModelsInBothOrders) {
    QTemporaryDir work;
    const QString hullFolder = work.filePath(QStringLiteral("tekne"));
    const QString outfitFolder = work.filePath(QStringLiteral("donatim"));

    // The hull model: a plate and a pump seat. The outfitting model: a pipe block through the plate
    // and a panel 30 mm beside the seat.
    kv::shipgen::PackageInfo hullInfo;
    // Each package has a single layer, index 0, which every box below uses.
    hullInfo.seed = 11;
    hullInfo.layers = {{"Tekne", std::nullopt, {1, 1, 1, 255}, true}};
    kv::shipgen::PackageWriter hull(hullFolder.toStdString(), hullInfo);
    // The plate spans 0 to 100 on each axis.
    const auto plate = hull.add(box("Sac", {0, 0, 0}, 100, 0)).id;
    // The seat spans x 500 to 600, so its face toward the panel is at x = 600.
    const auto seat = hull.add(box("Kaide", {500, 0, 0}, 100, 0)).id;
    hull.finish();

    kv::shipgen::PackageInfo outfitInfo;
    outfitInfo.seed = 22;
    outfitInfo.layers = {{"Boru", std::nullopt, {2, 2, 2, 255}, true}};
    kv::shipgen::PackageWriter outfit(outfitFolder.toStdString(), outfitInfo);
    // The pipe spans 50 to 150 and overlaps the plate by 50 mm on each axis, which makes a
    // penetration at distance 0.
    const auto pipe = outfit.add(box("Boru", {50, 50, 50}, 100, 0)).id;
    // The panel starts at x = 630, 30 mm from the seat and under the 50 mm clearance, so this pair
    // is a clearance clash.
    const auto panel = outfit.add(box("Pano", {630, 0, 0}, 100, 0)).id;
    outfit.finish();

    const QStringList options{QStringLiteral("--clearance-mm"), QStringLiteral("50.0")};
    struct Order {
        QString firstFolder, secondFolder;
        kv::shipgen::Uuid firstModel, secondModel;
        kv::shipgen::Uuid penetrationFirst, penetrationSecond, gapFirst, gapSecond;
        double gapFirstX, gapSecondX;
    };
    // The second order swaps every pair, including the expected witness x values, because "first"
    // always means the first folder's model.
    const Order orders[] = {
        {hullFolder, outfitFolder, hull.model_id(), outfit.model_id(), plate, pipe, seat, panel, 600, 630},
        {outfitFolder, hullFolder, outfit.model_id(), hull.model_id(), pipe, plate, panel, seat, 630, 600},
    };
    for (const Order& order : orders) {
        SCOPED_TRACE(order.firstFolder.toStdString());
        const CrossClashReport report = CrossClashReport::parse(
            runKvclash({order.firstFolder, order.secondFolder}, options, work).toStdString());
        EXPECT_EQ(report.firstModel(), text(order.firstModel));
        EXPECT_EQ(report.secondModel(), text(order.secondModel));
        EXPECT_EQ(report.clearanceMm(), 50.0);
        // Only the clearance option is passed, and the report is expected to list no layers for
        // the first model.
        EXPECT_TRUE(report.firstLayers().isEmpty());
        ASSERT_EQ(report.clashes().size(), 2u);

        // Clashes are expected with the penetration first and the gap second, in both orders.
        const Clash& pen = report.clashes()[0];
        EXPECT_TRUE(pen.penetration);
        EXPECT_EQ(pen.rule, 0);
        EXPECT_EQ(pen.first, text(order.penetrationFirst));
        EXPECT_EQ(pen.second, text(order.penetrationSecond));
        // A penetration reports exactly zero, so this is checked without a tolerance.
        EXPECT_EQ(pen.distanceMm, 0.0);

        const Clash& gap = report.clashes()[1];
        EXPECT_FALSE(gap.penetration);
        EXPECT_EQ(gap.first, text(order.gapFirst));
        EXPECT_EQ(gap.second, text(order.gapSecond));
        EXPECT_NEAR(gap.distanceMm, 30.0, kMeshRoundingMm);
        // Witness points lie on the faces that look at each other, the first on the first model's part.
        EXPECT_NEAR(gap.pointFirstMm[0], order.gapFirstX, kMeshRoundingMm);
        EXPECT_NEAR(gap.pointSecondMm[0], order.gapSecondX, kMeshRoundingMm);
        // 615 is the midpoint of 600 and 630, so the centre is the same in both orders.
        EXPECT_NEAR(gap.centerMm()[0], 615.0, kMeshRoundingMm);

        // All four boxes, two from each package, are analysed.
        EXPECT_EQ(report.summary().analysedObjects, 4);
        EXPECT_EQ(report.summary().penetrations, 1);
        EXPECT_EQ(report.summary().clearanceViolations, 1);
    }
}

}  // namespace
}  // namespace qv
