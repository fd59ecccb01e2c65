// kvclash on a generated ship block finds exactly the clashes the generator built in.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "package_fixture.h"
#include "program.h"
#include "shipgen/ship_model.h"

namespace kv::kvclash {
namespace {

using model::test::TempFolder;
using Json = nlohmann::ordered_json;
using Kind = shipgen::ExpectedClash::Kind;

Json run_report(const std::vector<std::string>& args, const TempFolder& work) {
    const std::string report = (work.path() / "r.json").string();
    std::vector<std::string> full = args;
    full.insert(full.end(), {"--quiet", "--output", report});
    std::ostringstream out, err;
    EXPECT_EQ(program_main(full, out, err), 0) << err.str();
    return Json::parse(model::test::read_bytes(report));
}

TEST(ShipClashes, DesignedClashesAndNothingElse) {
    TempFolder work;
    shipgen::ShipOptions options;
    options.target_objects = 150;
    options.detail = 1;
    const shipgen::ShipPackage ship = shipgen::writeShipPackage(work.path() / "ship", options);
    ASSERT_EQ(ship.clashes.size(), 3u);
    const std::string folder = (work.path() / "ship").string();

    // Without clearance: the pipe through the frame is the one penetration, the bracket the one contact.
    const Json plain = run_report({folder}, work);
    ASSERT_EQ(plain["clashes"].size(), 1u);
    const auto& pen = ship.clashes[0];
    ASSERT_EQ(pen.kind, Kind::Penetration);
    EXPECT_EQ(plain["clashes"][0]["first"], pen.first.to_string());
    EXPECT_EQ(plain["clashes"][0]["second"], pen.second.to_string());
    EXPECT_EQ(plain["summary"]["contact_pairs"], 1);
    EXPECT_EQ(plain["summary"]["hidden_objects"].get<int>() > 0, true);
    EXPECT_EQ(plain["summary"]["objects_without_mesh"], 1);
    EXPECT_EQ(plain["summary"]["approximate_objects"], 1);

    // With 50 mm: the bracket and the pump near the fire main become clearance violations at their gaps.
    const Json wide = run_report({folder, "--clearance-mm", "50"}, work);
    const Json& c = wide["clashes"];
    ASSERT_EQ(c.size(), 3u) << wide.dump(2);
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(ship.clashes[k].description);
        EXPECT_EQ(c[k]["first"], ship.clashes[k].first.to_string());
        EXPECT_EQ(c[k]["second"], ship.clashes[k].second.to_string());
        // The mesh file keeps metres in f32: a few hundredths of a millimetre at ship coordinates.
        EXPECT_NEAR(c[k]["distance_mm"].get<double>(), ship.clashes[k].gap_mm, 0.05);
    }
}

// At every clearance the clash-dense ship's records are exactly its designed pairs closer than that
// (the pipe through the frame always), in the designed order and at their gaps: the dense outfitting
// (equipment feet, pipes under ducts, junction boxes at frame webs) clashes with nothing else.
TEST(ShipClashes, AClashDenseShipGivesEveryDesignedClearanceViolation) {
    TempFolder work;
    shipgen::ShipOptions options;
    options.target_objects = 600;  // four strakes: room for boxes between the decks
    options.detail = 1;
    options.clash_dense = true;
    const shipgen::ShipPackage ship = shipgen::writeShipPackage(work.path() / "ship", options);
    std::map<std::string, int> per_layer;
    for (const auto& clash : ship.clashes) ++per_layer[clash.second_layer];
    EXPECT_GT(per_layer["Donatım::Temeller"], 16) << "four feet per side of every bay";
    EXPECT_GT(per_layer["Havalandırma"], 16) << "ducts across every bay";
    EXPECT_GT(per_layer["Donatım::Buat kutuları"], 16) << "boxes on the side frames";
    const std::string folder = (work.path() / "ship").string();

    for (const double clearance : {0.0, 5.5, 10.0, 50.0}) {
        SCOPED_TRACE(clearance);
        // Without clearance only the pipe through the frame; the bracket at 0.5 mm is a contact.
        std::map<std::pair<std::string, std::string>, double> expected;
        for (const auto& clash : ship.clashes) {
            if (clash.kind != Kind::Penetration && clash.gap_mm >= clearance) continue;
            expected[{clash.first.to_string(), clash.second.to_string()}] = clash.gap_mm;
        }
        std::vector<std::string> args = {folder};
        if (clearance > 0) args.insert(args.end(), {"--clearance-mm", std::to_string(clearance)});
        const Json report = run_report(args, work);
        std::map<std::pair<std::string, std::string>, double> found;
        for (const Json& c : report["clashes"]) {
            const double distance = c.contains("distance_mm") ? c["distance_mm"].get<double>() : 0.0;
            found[{c["first"].get<std::string>(), c["second"].get<std::string>()}] = distance;
        }
        EXPECT_EQ(report["summary"]["contact_pairs"], clearance > 0 ? 0 : 1);
        ASSERT_EQ(found.size(), expected.size()) << report["summary"].dump(2);
        for (const auto& [pair, gap] : expected) {
            SCOPED_TRACE(pair.second);
            ASSERT_TRUE(found.count(pair));
            EXPECT_NEAR(found.at(pair), gap, 0.05);
        }
    }
}

// The same options give the same bytes, and the option is what changes them.
TEST(ShipClashes, AClashDenseShipIsTheSameBytesForTheSameSeed) {
    TempFolder work;
    shipgen::ShipOptions options;
    options.target_objects = 300;
    options.seed = 7;
    options.clash_dense = true;
    shipgen::writeShipPackage(work.path() / "a", options);
    shipgen::writeShipPackage(work.path() / "b", options);
    options.clash_dense = false;
    shipgen::writeShipPackage(work.path() / "plain", options);
    for (const char* file : {"manifest.json", "objects.jsonl", "objects.idx", "meshes.bin"}) {
        SCOPED_TRACE(file);
        const std::string a = model::test::read_bytes(work.path() / "a" / file);
        EXPECT_EQ(a, model::test::read_bytes(work.path() / "b" / file));
        EXPECT_NE(a, model::test::read_bytes(work.path() / "plain" / file));
    }
}

}  // namespace
}  // namespace kv::kvclash
