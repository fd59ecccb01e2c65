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

TEST(ShipClashes, AClashDenseShipGivesEveryDesignedClearanceViolation) {
    TempFolder work;
    shipgen::ShipOptions options;
    options.target_objects = 150;
    options.detail = 1;
    options.clash_dense = true;
    const shipgen::ShipPackage ship = shipgen::writeShipPackage(work.path() / "ship", options);
    ASSERT_GT(ship.clashes.size(), 3u + 16u) << "four feet per side of every bay";
    const std::string folder = (work.path() / "ship").string();

    // At 10 mm: the pipe through the frame, the bracket at 0.5 mm and every foot at 3 to 7 mm; the pump
    // 30 mm from the fire main stays out.
    std::map<std::pair<std::string, std::string>, double> expected;
    for (const auto& clash : ship.clashes) {
        if (clash.kind == Kind::Clearance && clash.gap_mm >= 10.0) continue;
        expected[{clash.first.to_string(), clash.second.to_string()}] = clash.gap_mm;
    }
    const Json report = run_report({folder, "--clearance-mm", "10"}, work);
    std::map<std::pair<std::string, std::string>, double> found;
    for (const Json& c : report["clashes"]) {
        const double distance = c.contains("distance_mm") ? c["distance_mm"].get<double>() : 0.0;
        found[{c["first"].get<std::string>(), c["second"].get<std::string>()}] = distance;
    }
    ASSERT_EQ(found.size(), expected.size()) << report["summary"].dump(2);
    for (const auto& [pair, gap] : expected) {
        SCOPED_TRACE(pair.second);
        ASSERT_TRUE(found.count(pair));
        EXPECT_NEAR(found.at(pair), gap, 0.05);
    }
}

}  // namespace
}  // namespace kv::kvclash
