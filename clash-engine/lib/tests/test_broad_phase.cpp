/*
 * Tests broad_phase against a brute-force reference and against small hand-built scenes of unit
 * boxes. The reference fixes the expected contract. Rules come in index order. Within each rule,
 * pairs are ordered by (first, second) id with first below second, and repeats and shared ids are
 * removed. A pair is kept when the true box gap is at most the margin, with NaN, infinite and
 * non-positive margins acting as 0. The smaller tests each pin one part of that contract: margin
 * handling, rule indices, a group against itself, swapped groups and repeated ids.
 */
#include <clash_engine/broad_phase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "test_ids.h"

namespace kv::clash {
namespace {

using spatial::Aabb;
using testing::make_id;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

BroadObject object(ObjectId id, Aabb box, std::uint32_t group) { return {id, box, group}; }
// Every call here passes hi at least lo on each axis, so the result of Aabb::create is
// dereferenced without a check.
Aabb box(spatial::Point3 lo, spatial::Point3 hi) { return *Aabb::create(lo, hi); }
Aabb unit_at(double x, double y, double z) { return box({x, y, z}, {x + 1, y + 1, z + 1}); }

// The definition, pair by pair.
std::vector<CandidatePair> brute_force(std::span<const BroadObject> objects,
                                       std::span<const BroadRule> rules) {
  std::vector<CandidatePair> out;
  for (std::size_t r = 0; r < rules.size(); ++r) {
    // This is the margin clamp the broad phase must match. For example, kInf fails isfinite and
    // gives 0, so the infinite rule in the random scenes only finds touching or overlapping boxes.
    const double m = std::isfinite(rules[r].margin) && rules[r].margin > 0 ? rules[r].margin : 0;
    std::vector<CandidatePair> found;
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (objects[i].group != rules[r].group_a) continue;
      for (std::size_t j = 0; j < objects.size(); ++j) {
        if (objects[j].group != rules[r].group_b) continue;
        // For a group against itself, i < j visits each unordered pair once. Across two groups, i
        // and j come from different groups, so each pair is seen once per rule.
        if (rules[r].group_a == rules[r].group_b && i >= j) continue;
        // Two objects sharing an id never pair, even across groups.
        if (objects[i].id == objects[j].id) continue;
        if (objects[i].bounds.distance(objects[j].bounds) > m) continue;
        // The smaller id is stored first, whatever the input order.
        found.push_back({std::min(objects[i].id, objects[j].id),
                         std::max(objects[i].id, objects[j].id), r});
      }
    }
    // Sorting by the ids and then unique collapses repeats. Two objects with the same id near a
    // third give the same pair twice.
    std::sort(found.begin(), found.end(), [](const CandidatePair& x, const CandidatePair& y) {
      return std::tie(x.first, x.second) < std::tie(y.first, y.second);
    });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    // Rules are appended in index order, so all of rule r's pairs come before rule r+1's.
    out.insert(out.end(), found.begin(), found.end());
  }
  return out;
}

// Either empty input yields no pairs, although the two boxes coincide.
TEST(BroadPhase, NothingWithoutObjectsOrRules) {
  const std::vector<BroadObject> objects = {object(make_id(1), unit_at(0, 0, 0), 0),
                                            object(make_id(2), unit_at(0, 0, 0), 0)};
  const std::vector<BroadRule> rules = {{1.0, 0, 0}};
  EXPECT_TRUE(broad_phase({}, rules).empty());
  EXPECT_TRUE(broad_phase(objects, {}).empty());
}

// The fixed seed keeps the six scenes reproducible. 400 boxes placed in a 50-wide cube with sides
// up to 6 must give more than 100 pairs, so the comparison is not trivially empty.
TEST(BroadPhase, MatchesBruteForceOnRandomScenes) {
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> pos(0, 50);
  std::uniform_real_distribution<double> len(0, 6);
  for (int scene = 0; scene < 6; ++scene) {
    SCOPED_TRACE(scene);
    std::vector<BroadObject> objects;
    for (int k = 0; k < 400; ++k) {
      spatial::Point3 lo{pos(rng), pos(rng), pos(rng)};
      // A few shared ids, with first bytes that disagree with the number order.
      const std::uint64_t number = rng() % 380;
      // Groups are 0, 7 and 14, so the rule over group 3 below matches nothing.
      objects.push_back(object(make_id(number, static_cast<std::uint8_t>(rng() % 3)),
                               box(lo, {lo[0] + len(rng), lo[1] + len(rng), lo[2] + len(rng)}),
                               static_cast<std::uint32_t>(rng() % 3) * 7));
    }
    // The rules cover a zero margin, both directions of one group pair, a group against itself,
    // NaN, negative and infinite margins, and a group no object has.
    const std::vector<BroadRule> rules = {{0.0, 0, 7},  {2.5, 7, 0}, {4.0, 14, 14}, {kNan, 0, 0},
                                          {-1.0, 7, 14}, {1.0, 3, 0}, {kInf, 14, 0}};
    const auto pairs = broad_phase(objects, rules);
    EXPECT_GT(pairs.size(), 100u) << "the scene must actually produce pairs";
    EXPECT_EQ(pairs, brute_force(objects, rules));
    for (const auto& p : pairs) EXPECT_LT(p.first, p.second);
  }
}

// The gap is Euclidean between the boxes, not per axis. Boxes [0,1] and [4,5] on x give 3, and
// [0,1] and [5,6] on y give 4, so the gap is 5. Margin 4.9 fails even though growing each box by
// 4.9 would make them overlap.
TEST(BroadPhase, MarginIsTheTrueGapNotTheGrownBoxes) {
  // 3 apart on x and 4 apart on y: gap 5.
  const std::vector<BroadObject> objects = {object(make_id(1), unit_at(0, 0, 0), 0),
                                            object(make_id(2), unit_at(4, 5, 0), 1)};
  struct Row {
    const char* name;
    double margin;
    std::size_t pairs;
  };
  const Row rows[] = {{"margin 5 keeps gap exactly 5", 5.0, 1},
                      {"margin 4.9: grown boxes overlap, gap too large", 4.9, 0},
                      {"margin 0", 0.0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(broad_phase(objects, std::vector<BroadRule>{{row.margin, 0, 1}}).size(), row.pairs);
  }
}

// Box 2 touches box 1 at x = 1 (gap 0), and box 3 spans -1.5 to -0.5 (gap 0.5). Every clamped
// margin keeps only the touching pair, while margin 0.5 keeps both.
TEST(BroadPhase, MarginsThatAreNotFinitePositiveActAsZero) {
  // Touching on a face (gap 0) and 0.5 apart.
  const std::vector<BroadObject> objects = {object(make_id(1), unit_at(0, 0, 0), 0),
                                            object(make_id(2), unit_at(1, 0, 0), 1),
                                            object(make_id(3), unit_at(-1.5, 0, 0), 1)};
  for (double margin : {0.0, -0.0, -3.0, kNan, kInf, -kInf}) {
    SCOPED_TRACE(margin);
    const auto pairs = broad_phase(objects, std::vector<BroadRule>{{margin, 0, 1}});
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0], (CandidatePair{make_id(1), make_id(2), 0}));
  }
  EXPECT_EQ(broad_phase(objects, std::vector<BroadRule>{{0.5, 0, 1}}).size(), 2u);
}

// Rules 0 and 1 find nothing because groups 5 and 9 are empty, yet the pair from the third rule
// still carries index 2.
TEST(BroadPhase, RuleOverAnEmptyGroupKeepsLaterIndices) {
  const std::vector<BroadObject> objects = {object(make_id(1), unit_at(0, 0, 0), 0),
                                            object(make_id(2), unit_at(0.5, 0, 0), 1)};
  const std::vector<BroadRule> rules = {{0, 0, 5}, {0, 9, 1}, {0, 0, 1}};
  EXPECT_EQ(broad_phase(objects, rules),
            (std::vector<CandidatePair>{{make_id(1), make_id(2), 2}}));
}

// All three boxes overlap pairwise. Expected order c, b, a: b and c have first byte 1, and c's
// number is below b's.
TEST(BroadPhase, OneGroupAgainstItselfGivesEachPairOnceInIdOrder) {
  // Input order differs from id order; ids 0x02.. sort after 0x01.. whatever their numbers.
  const ObjectId a = make_id(5, 2), b = make_id(9, 1), c = make_id(1, 1);
  const std::vector<BroadObject> objects = {object(a, unit_at(0, 0, 0), 4),
                                            object(b, unit_at(0.2, 0, 0), 4),
                                            object(c, unit_at(0.4, 0, 0), 4)};
  EXPECT_EQ(broad_phase(objects, std::vector<BroadRule>{{0, 4, 4}}),
            (std::vector<CandidatePair>{{c, b, 0}, {c, a, 0}, {b, a, 0}}));
}

// Rule 1 is rule 0 with the groups swapped and lists the same two pairs, smaller id first. Object
// 4 at x = 50 is out of reach.
TEST(BroadPhase, SwappedRulesListTheSamePairs) {
  const std::vector<BroadObject> objects = {
      object(make_id(3), unit_at(0, 0, 0), 0), object(make_id(1), unit_at(0.5, 0, 0), 1),
      object(make_id(2), unit_at(0.9, 0, 0), 0), object(make_id(4), unit_at(50, 0, 0), 1)};
  const auto pairs = broad_phase(objects, std::vector<BroadRule>{{0, 0, 1}, {0, 1, 0}});
  EXPECT_EQ(pairs, (std::vector<CandidatePair>{{make_id(1), make_id(2), 0},
                                               {make_id(1), make_id(3), 0},
                                               {make_id(1), make_id(2), 1},
                                               {make_id(1), make_id(3), 1}}));
}

// The two objects with id 5 give one pair with 7. Against each other they are skipped, so group 1
// alone yields nothing.
TEST(BroadPhase, SharedIdsNeverPairAndGiveOnePair) {
  const std::vector<BroadObject> objects = {object(make_id(7), unit_at(0, 0, 0), 0),
                                            object(make_id(5), unit_at(0.5, 0, 0), 1),
                                            object(make_id(5), unit_at(0.7, 0, 0), 1)};
  EXPECT_EQ(broad_phase(objects, std::vector<BroadRule>{{0, 0, 1}}),
            (std::vector<CandidatePair>{{make_id(5), make_id(7), 0}}));
  EXPECT_TRUE(broad_phase(objects, std::vector<BroadRule>{{0, 1, 1}}).empty());
}

}  // namespace
}  // namespace kv::clash
