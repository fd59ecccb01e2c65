// Meshes read back object by object in model millimetres.
#include <gtest/gtest.h>

#include "kvclash/mesh_file.h"
#include "package_fixture.h"
#include "shipgen/ship_model.h"

namespace kv::model {
namespace {

using test::TempFolder;

// Every vertex lies 0, 0.5, 1 or 2 m from the origin on each axis, e.g. y 1000 − (−1000) = 2000 mm
// = 2 m and z 1250 − 250 = 1000 mm = 1 m, all exact in f32, so the read-back positions can be
// compared with EXPECT_EQ.
TEST(MeshFile, StoredMetresBecomeMillimetresAroundTheOrigin) {
    TempFolder dir;
    shipgen::PackageInfo info;
    info.origin_mm = {2.0, -1000.0, 250.0};
    info.layers = {{"Katman", std::nullopt, {1, 2, 3, 255}, true}};
    shipgen::PackageWriter writer(dir.path(), info);
    shipgen::ObjectSpec spec;
    spec.name = "Üçgen";
    spec.layer = 0;
    // 502 mm is 0.5 m from the origin's 2 mm: exact in f32.
    spec.positions_mm = {502.0, -1000.0, 250.0, 2.0, 1000.0, 250.0, 2.0, -1000.0, 1250.0};
    spec.indices = {0, 1, 2};
    writer.add(spec);
    writer.finish();

    Package p = open_package(dir.str());
    EXPECT_EQ(p.header.origin_mm, (std::array<double, 3>{2.0, -1000.0, 250.0}));
    // Index 0 is the only object written.
    const ObjectMesh m = read_object_mesh(p, 0);
    EXPECT_EQ(m.positions, spec.positions_mm);
    EXPECT_EQ(m.indices, spec.indices);
}

// The manifest's objects must follow the generator's list index by index; objects without a mesh
// are skipped, and each mesh must hold three indices per triangle.
TEST(MeshFile, GeneratedShipReadsBackObjectByObject) {
    TempFolder dir;
    shipgen::ShipOptions options;
    options.target_objects = 120;
    options.detail = 1;
    const shipgen::ShipPackage ship = shipgen::writeShipPackage(dir.path(), options);

    Package p = open_package(dir.str());
    ASSERT_EQ(p.objects.size(), ship.objects.size());
    EXPECT_EQ(p.header.model_id, ship.model_id);
    ASSERT_EQ(p.header.layers.size(), ship.layer_paths.size());
    std::uint64_t triangles = 0;
    for (std::size_t i = 0; i < p.objects.size(); ++i) {
        const auto& expected = ship.objects[i];
        const ManifestObject& o = p.objects[i];
        ASSERT_EQ(o.object_id, expected.id);
        ASSERT_EQ(o.mesh.has_value(), expected.has_mesh);
        if (!o.mesh) continue;
        const ObjectMesh m = read_object_mesh(p, i);
        ASSERT_EQ(m.indices.size(), 3u * expected.triangle_count);
        triangles += expected.triangle_count;
        // The ±1e300 starting values are replaced by the first vertex; positions are flat x, y, z
        // triples, so k % 3 picks the axis.
        std::array<double, 3> lo = {1e300, 1e300, 1e300}, hi = {-1e300, -1e300, -1e300};
        for (std::size_t k = 0; k < m.positions.size(); ++k) {
            lo[k % 3] = std::min(lo[k % 3], m.positions[k]);
            hi[k % 3] = std::max(hi[k % 3], m.positions[k]);
        }
        // The writer computed the box from the f32 values exactly as a reader converts them.
        EXPECT_EQ(lo, expected.min_mm) << o.name;
        EXPECT_EQ(hi, expected.max_mm) << o.name;
        // The manifest's stored bounds must equal the box measured from the read-back vertices.
        ASSERT_TRUE(o.bounds_mm.has_value());
        EXPECT_EQ(o.bounds_mm->min, lo);
        EXPECT_EQ(o.bounds_mm->max, hi);
    }
    // The per-object triangle counts must add up to both the generator's total and the manifest
    // summary.
    EXPECT_EQ(triangles, ship.triangle_count);
    EXPECT_EQ(p.header.summary.triangle_count, ship.triangle_count);
}

// Two writes with the same options and seed 7 must give byte-identical package files.
TEST(MeshFile, ShipGeneratorIsDeterministic) {
    TempFolder a, b;
    shipgen::ShipOptions options;
    options.target_objects = 60;
    options.seed = 7;
    shipgen::writeShipPackage(a.path(), options);
    shipgen::writeShipPackage(b.path(), options);
    for (const char* file : {"manifest.json", "objects.jsonl", "objects.idx", "meshes.bin"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(test::read_bytes(a.path() / file), test::read_bytes(b.path() / file));
    }
}

}  // namespace
}  // namespace kv::model
