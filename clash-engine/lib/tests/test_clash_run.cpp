/*
 * Tests run_clash end to end on box meshes. A Scene writes every loader, filter and progress call
 * into one shared log, so a test can check both what the run reports and the order in which it
 * filters, reports progress and loads. The cases cover record kinds and their points, the
 * clearance and contact thresholds with their clamping of non-finite values, loader failure, cache
 * budgets that force reloads, one pair under two rules, and the counters. validate_settings and
 * the EngineError texts are tested here as well.
 */
#include <clash_engine/clash_run.h>
#include <clash_engine/narrow/mesh_distance.h>

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

#include "mesh_fixtures.h"
#include "test_ids.h"

namespace kv::clash {
namespace {

using fixtures::box_triangles;
using fixtures::mesh_from;
using testing::make_id;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Box faces are axis-aligned with integer or half coordinates: distances come out exact up to the
// last bit or two.
constexpr double kRounding = 1e-12;

// Objects with box meshes, a loader that logs and counts, and a progress log.
class Scene {
 public:
  // The triangles are kept so every load builds a fresh mesh, and the box itself serves as the
  // broad bounds.
  void add(std::uint64_t number, const Point3& lo, const Point3& hi, std::uint32_t group) {
    const ObjectId id = make_id(number);
    meshes_[id] = box_triangles(lo, hi);
    objects.push_back({id, Aabb{lo, hi}, group});
  }

  ClashOperations operations() {
    ClashOperations ops;
    // The load is logged before it can throw, so a failing load still shows in log and loads.
    ops.load_mesh = [this](const ObjectId& id) {
      log.push_back("load " + std::to_string(id.low()));
      loads.push_back(id.low());
      // Throws with object number 7 whatever the failing id, so a test can see that the loader's
      // own error arrives unchanged.
      if (failing && *failing == id.low()) throw EngineError::mesh_unreadable(7, "bad block");
      return mesh_from(meshes_.at(id));
    };
    ops.on_progress = [this](std::uint64_t done, std::uint64_t total) {
      progress.emplace_back(done, total);
      log.push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
    };
    // Logs every pair the run offers.
    ops.keep_pair = [this](const CandidatePair& pair) {
      log.push_back("keep " + std::to_string(pair.first.low()) + "-" +
                    std::to_string(pair.second.low()));
      // The pair is kept unless drop is set and returns true for it.
      return !drop || !drop(pair);
    };
    return ops;
  }

  ClashOutcome run(const std::vector<GroupRule>& rules, const ClashSettings& settings = {}) {
    return run_clash(objects, rules, settings, operations());
  }

  std::vector<BroadObject> objects;
  std::vector<std::string> log;
  std::vector<std::uint64_t> loads;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
  std::optional<std::uint64_t> failing;
  std::function<bool(const CandidatePair&)> drop;

 private:
  std::map<ObjectId, std::vector<Triangle>> meshes_;
};

using Progress = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// With nothing to test, the run still reports progress once, as 0 of 0, and never calls the
// loader.
TEST(ClashRun, NothingToDoStillReportsProgressOnce) {
  struct Row {
    const char* name;
    bool objects;
    bool rules;
    bool drop_all;
  };
  // Dropping every pair also leaves the loader uncalled, because filtering ends before any load.
  const Row rows[] = {{"no objects", false, true, false},
                      {"no rules", true, false, false},
                      {"every pair dropped", true, true, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Scene scene;
    if (row.objects) {
      scene.add(1, {0, 0, 0}, {10, 10, 10}, 0);
      scene.add(2, {5, 5, 5}, {15, 15, 15}, 1);
    }
    if (row.drop_all) scene.drop = [](const CandidatePair&) { return true; };
    const auto outcome =
        scene.run(row.rules ? std::vector<GroupRule>{{0.0, 0, 1}} : std::vector<GroupRule>{});
    EXPECT_TRUE(scene.loads.empty());
    EXPECT_TRUE(outcome.records.empty());
    EXPECT_EQ(outcome.candidate_pairs, 0u);
    EXPECT_EQ(outcome.contact_pairs, 0u);
    EXPECT_EQ(outcome.exact_checks, 0u);
    EXPECT_EQ(outcome.mesh_penetrations_rejected, 0u);
    EXPECT_EQ(scene.progress, (Progress{{0, 0}}));
  }
}

// Object 9 is added first, yet the record lists 3 first and 3 is loaded first, since pairs carry
// the smaller id first.
TEST(ClashRun, PenetratingPairGivesAPenetrationRecord) {
  Scene scene;
  scene.add(9, {5, 5, 5}, {15, 15, 15}, 1);  // input order differs from id order
  scene.add(3, {0, 0, 0}, {10, 10, 10}, 0);
  const auto outcome = scene.run({{0.0, 0, 1}});
  ASSERT_EQ(outcome.records.size(), 1u);
  const ClashRecord& r = outcome.records[0];
  EXPECT_EQ(r.first, make_id(3));
  EXPECT_EQ(r.second, make_id(9));
  EXPECT_EQ(r.rule, 0u);
  EXPECT_EQ(r.kind, RecordKind::Penetration);
  EXPECT_EQ(r.distance_mm, 0.0);
  EXPECT_FALSE(r.exact);
  // The points are the exact test's on the first object's mesh against the second's.
  const auto mesh_first = mesh_from(box_triangles({0, 0, 0}, {10, 10, 10}));
  const auto mesh_second = mesh_from(box_triangles({5, 5, 5}, {15, 15, 15}));
  // The expected points come from mesh_distance called directly on the same two meshes.
  const NarrowResult narrow = mesh_distance(mesh_first, mesh_second, 1.0, 1.0);
  EXPECT_EQ(r.point_first_mm, narrow.point_a);
  EXPECT_EQ(r.point_second_mm, narrow.point_b);
  // Two cubes: neither is elongated and the smaller diagonal (17.3) is under the limit.
  EXPECT_EQ(r.shape, PenetrationShape::Small);
  EXPECT_EQ(outcome.candidate_pairs, 1u);
  EXPECT_EQ(scene.progress, (Progress{{0, 1}, {1, 1}}));
  EXPECT_EQ(scene.loads, (std::vector<std::uint64_t>{3, 9}));
}

// The boxes overlap by 5 along x, and the test expects a contact count with no record.
TEST(ClashRun, FlushOverlappingBoxesAreContactNotPenetration) {
  // Same y and z extents: every edge of one box lies in a face plane of the other or ends on one,
  // so no edge passes cleanly through a face and the pair is contact.
  Scene scene;
  scene.add(1, {0, 0, 0}, {10, 10, 10}, 0);
  scene.add(2, {5, 0, 0}, {15, 10, 10}, 1);
  const auto outcome = scene.run({{0.0, 0, 1}});
  EXPECT_TRUE(outcome.records.empty());
  EXPECT_EQ(outcome.contact_pairs, 1u);
}

// Box 2 starts gap past x = 10. The search reaches the clearance plus the deviation when there is
// a clearance, else the contact tolerance. A found gap under a positive clearance gives a
// clearance record, and otherwise a gap within contact is only counted.
TEST(ClashRun, ClearanceAndContactTable) {
  struct Row {
    const char* name;
    double gap;
    double clearance;
    double contact;
    double deviation;
    bool record;
    std::uint64_t contact_pairs;
    std::uint64_t candidates;
  };
  // Two traces. Clearance 0.4 with deviation 0.2 searches 0.6, so gap 0.5 is a candidate; it is
  // not under 0.4 but is within contact 1, so it counts as contact. With gap 1, clearance 1 and
  // contact 0.5, the pair is found, yet 1 is neither under 1 nor within 0.5, so it gives nothing.
  const Row rows[] = {
      {"0.5 apart under clearance 1: violation", 0.5, 1.0, 1.0, 0.0, true, 0, 1},
      {"exactly the clearance apart: contact", 1.0, 1.0, 1.0, 0.0, false, 1, 1},
      {"exactly the clearance apart, contact 0.5: nothing", 1.0, 1.0, 0.5, 0.0, false, 0, 1},
      {"no clearance, 0.4 apart within contact 1", 0.4, 0.0, 1.0, 0.0, false, 1, 1},
      {"NaN clearance acts as none", 0.4, kNan, 1.0, 0.0, false, 1, 1},
      {"farther than the clearance search: no candidate", 2.0, 1.0, 1.0, 0.0, false, 0, 0},
      {"deviation widens the search only", 0.5, 0.4, 1.0, 0.2, false, 1, 1},
      {"touching faces, no clearance", 0.0, 0.0, 1.0, 0.0, false, 1, 1},
      {"touching faces, NaN contact acts as 0", 0.0, 0.0, kNan, 0.0, false, 1, 1},
      {"infinite contact acts as 0: 0.4 apart is not searched", 0.4, 0.0, kInf, 0.0, false, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Scene scene;
    scene.add(1, {0, 0, 0}, {10, 10, 10}, 0);
    scene.add(2, {10 + row.gap, 0, 0}, {20, 10, 10}, 1);
    ClashSettings settings;
    settings.contact_tolerance_mm = row.contact;
    settings.mesh_deviation_mm = row.deviation;
    const auto outcome = scene.run({{row.clearance, 0, 1}}, settings);
    EXPECT_EQ(outcome.candidate_pairs, row.candidates);
    EXPECT_EQ(outcome.contact_pairs, row.contact_pairs);
    ASSERT_EQ(outcome.records.size(), row.record ? 1u : 0u);
    if (!row.record) continue;
    const ClashRecord& r = outcome.records[0];
    EXPECT_EQ(r.kind, RecordKind::Clearance);
    EXPECT_EQ(r.shape, PenetrationShape::None);
    EXPECT_NEAR(r.distance_mm, row.gap, kRounding);
    // The closest points lie on the facing faces, at x = 10 and x = 10 + gap.
    EXPECT_NEAR(r.point_first_mm[0], 10.0, kRounding);
    EXPECT_NEAR(r.point_second_mm[0], 10.0 + row.gap, kRounding);
  }
}

// One group against itself gives pairs (1,2), (1,3) and (2,3). Loading object 3 throws during the
// second pair.
TEST(ClashRun, LoaderFailureEndsTheRunWithItsError) {
  Scene scene;
  scene.add(1, {0, 0, 0}, {10, 10, 10}, 0);
  scene.add(2, {5, 0, 0}, {15, 10, 10}, 0);
  scene.add(3, {8, 0, 0}, {18, 10, 10}, 0);
  scene.failing = 3;
  try {
    scene.run({{0.0, 0, 0}});
    FAIL() << "the loader's error must come through";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.kind(), EngineError::Kind::MeshUnreadable);
    EXPECT_STREQ(error.what(), "mesh of object #7 could not be read: bad block");
  }
  // Pairs (1,2), (1,3): the second pair's load fails; no final progress call.
  EXPECT_EQ(scene.progress, (Progress{{0, 3}, {1, 3}}));
}

TEST(ClashRun, BudgetDecidesWhatIsLoadedAgain) {
  struct Row {
    const char* name;
    std::uint64_t budget;
    std::vector<std::uint64_t> loads;
  };
  // Three interpenetrating cubes of 12 triangles (offset on every axis, so edges pass through
  // faces), one group against itself: pairs (1,2), (1,3), (2,3).
  // With room for all three nothing is loaded twice; below that, 2 is evicted while (1,3) runs.
  const Row rows[] = {{"room for all", 36, {1, 2, 3}},
                      {"room for one", 12, {1, 2, 3, 2}},
                      {"no room at all", 0, {1, 2, 3, 2}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Scene scene;
    scene.add(1, {0, 0, 0}, {10, 10, 10}, 0);
    scene.add(2, {5, 3, 3}, {15, 13, 13}, 0);
    scene.add(3, {8, 6, 6}, {18, 16, 16}, 0);
    ClashSettings settings;
    // Trace for budget 12. After (1,2) the cache holds 24 triangles, and loading 3 makes 36.
    // Eviction spares 1 and 3 and drops 2. Object 1 is removed when its last pair ends, so (2,3)
    // reloads only 2.
    settings.mesh_cache_triangles = row.budget;
    const auto outcome = scene.run({{0.0, 0, 0}}, settings);
    EXPECT_EQ(scene.loads, row.loads);
    EXPECT_EQ(outcome.records.size(), 3u);
  }
}

// The same two objects pair once per rule, rule 0 first. Eviction spares the current pair and both
// objects still have a pending pair, so the second test finds them cached.
TEST(ClashRun, SamePairUnderTwoRulesIsTestedTwice) {
  Scene scene;
  scene.add(1, {0, 0, 0}, {10, 10, 10}, 0);
  scene.add(2, {5, 3, 3}, {15, 13, 13}, 1);
  const auto outcome = scene.run({{0.0, 0, 1}, {0.0, 1, 0}});
  ASSERT_EQ(outcome.records.size(), 2u);
  EXPECT_EQ(outcome.records[0].rule, 0u);
  EXPECT_EQ(outcome.records[1].rule, 1u);
  EXPECT_EQ(outcome.records[0].point_first_mm, outcome.records[1].point_first_mm);
  EXPECT_EQ(scene.loads, (std::vector<std::uint64_t>{1, 2})) << "second test from the cache";
}

// keep_pair sees both candidates before the first progress call and the first load. Pair (1,2) is
// dropped, so objects 1 and 2 are never loaded and the total is 1.
TEST(ClashRun, FilterRunsOverAllPairsBeforeAnyLoad) {
  Scene scene;
  scene.add(1, {0, 0, 0}, {10, 10, 10}, 0);
  scene.add(2, {5, 3, 3}, {15, 13, 13}, 0);
  scene.add(3, {30, 0, 0}, {40, 10, 10}, 0);
  scene.add(4, {35, 3, 3}, {45, 13, 13}, 0);
  scene.drop = [](const CandidatePair& p) { return p.first == make_id(1); };
  const auto outcome = scene.run({{0.0, 0, 0}});
  EXPECT_EQ(scene.log, (std::vector<std::string>{"keep 1-2", "keep 3-4", "progress 0/1",
                                                 "load 3", "load 4", "progress 1/1"}));
  EXPECT_EQ(outcome.candidate_pairs, 1u);
  EXPECT_EQ(outcome.records.size(), 1u);
}

TEST(ClashRun, CountersStayWithinTheCandidates) {
  Scene scene;
  for (std::uint64_t k = 0; k < 12; ++k) {
    // Boxes 8 long spaced 7.3 apart overlap each neighbour by 0.7, alternating groups 0 and 1.
    const double x = 7.3 * static_cast<double>(k);
    scene.add(k + 1, {x, 0, 0}, {x + 8, 5, 5}, static_cast<std::uint32_t>(k % 2));
  }
  ClashSettings settings;
  settings.contact_tolerance_mm = 1.0;
  settings.mesh_cache_triangles = 24;
  const auto outcome = scene.run({{2.0, 0, 1}, {0.0, 0, 0}, {0.0, 1, 1}}, settings);
  EXPECT_GT(outcome.candidate_pairs, 0u);
  EXPECT_LE(outcome.records.size() + outcome.contact_pairs, outcome.candidate_pairs);
  // Progress must report each k from 0 to the total once and in order, the last call being total
  // of total.
  ASSERT_EQ(scene.progress.size(), outcome.candidate_pairs + 1);
  for (std::uint64_t k = 0; k <= outcome.candidate_pairs; ++k) {
    EXPECT_EQ(scene.progress[k], std::make_pair(k, outcome.candidate_pairs));
  }
}

// A default ClashOperations has no loader, and run_clash rejects it with std::invalid_argument
// even when there are no objects.
TEST(ClashRun, MissingLoaderIsACallerError) {
  const std::vector<BroadObject> objects;
  EXPECT_THROW(run_clash(objects, {}, {}, {}), std::invalid_argument);
}

// Negative zero passes because the check is !(v < 0). Contact is checked before any clearance, so
// a NaN contact wins over a bad clearance.
TEST(ValidateSettings, Table) {
  struct Row {
    const char* name;
    double contact;
    std::vector<double> clearances;
    const char* error;  // null when valid
  };
  const char* kContact = "invalid clash settings: contact tolerance must be finite and non-negative";
  const char* kClearance = "invalid clash settings: clearance must be finite and non-negative";
  const Row rows[] = {
      {"defaults", 1.0, {0.0, 25.0}, nullptr},
      {"negative zero passes", -0.0, {-0.0}, nullptr},
      {"negative contact", -1.0, {}, kContact},
      {"NaN contact", kNan, {}, kContact},
      {"infinite contact", kInf, {}, kContact},
      {"contact checked before clearances", kNan, {-1.0}, kContact},
      {"negative clearance", 1.0, {2.0, -0.5}, kClearance},
      {"NaN clearance", 1.0, {kNan}, kClearance},
      {"infinite clearance", 0.0, {1.0, kInf}, kClearance},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (!row.error) {
      EXPECT_NO_THROW(validate_settings(row.contact, row.clearances));
      continue;
    }
    try {
      validate_settings(row.contact, row.clearances);
      ADD_FAILURE() << "no error";
    } catch (const EngineError& error) {
      EXPECT_EQ(error.kind(), EngineError::Kind::InvalidSettings);
      EXPECT_STREQ(error.what(), row.error);
    }
  }
}

// Checks each factory's kind and what() text. The largest 64-bit object number prints in full, and
// object number 0 is accepted.
TEST(EngineError, Texts) {
  struct Row {
    const char* name;
    EngineError error;
    EngineError::Kind kind;
    const char* text;
  };
  const Row rows[] = {
      {"unknown layer", EngineError::unknown_layer(3, "Boru::Balast"),
       EngineError::Kind::UnknownLayer,
       "clash rule #3 refers to a layer that does not exist: Boru::Balast"},
      {"invalid settings", EngineError::invalid_settings("the two models must be different"),
       EngineError::Kind::InvalidSettings,
       "invalid clash settings: the two models must be different"},
      {"mesh unreadable", EngineError::mesh_unreadable(18446744073709551615ull, "truncated"),
       EngineError::Kind::MeshUnreadable,
       "mesh of object #18446744073709551615 could not be read: truncated"},
      {"invalid mesh", EngineError::invalid_mesh(0), EngineError::Kind::InvalidMesh,
       "object #0 has an invalid mesh"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.error.kind(), row.kind);
    EXPECT_STREQ(row.error.what(), row.text);
  }
}

}  // namespace
}  // namespace kv::clash
