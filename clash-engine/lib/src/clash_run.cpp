// The clash run: candidate pairs from the broad phase, each tested with the exact mesh test on meshes
// loaded on demand and kept in a triangle-budgeted cache until their last pair is done.
#include <clash_engine/clash_run.h>

#include <clash_engine/mesh_cache.h>
#include <clash_engine/narrow/mesh_distance.h>

#include <cassert>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "mesh_preparer.h"

namespace kv::clash {

namespace {

// Negative, zero, infinite and NaN values all count as 0.
double positive_or_zero(double v) { return std::isfinite(v) && v > 0.0 ? v : 0.0; }

struct PairOutcome {
  NarrowResult result;
  const CandidatePair* pair;
  double clearance;
  PenetrationShape shape;
};

}  // namespace

void validate_settings(double contact_tolerance_mm, std::span<const double> clearances_mm) {
  // -0.0 passes: it is not less than 0.
  auto acceptable = [](double v) { return std::isfinite(v) && !(v < 0.0); };
  if (!acceptable(contact_tolerance_mm)) {
    throw EngineError::invalid_settings("contact tolerance must be finite and non-negative");
  }
  for (double clearance : clearances_mm) {
    if (!acceptable(clearance)) {
      throw EngineError::invalid_settings("clearance must be finite and non-negative");
    }
  }
}

ClashOutcome run_clash(std::span<const BroadObject> objects, std::span<const GroupRule> rules,
                       const ClashSettings& settings, const ClashOperations& operations) {
  if (!operations.load_mesh) throw std::invalid_argument("run_clash needs a mesh loader");
  const double contact = positive_or_zero(settings.contact_tolerance_mm);
  const double deviation = positive_or_zero(settings.mesh_deviation_mm);
  const double limit = positive_or_zero(settings.small_shape_limit_mm);

  // A rule with a clearance searches that far (plus the mesh deviation); one without searches the
  // contact tolerance.
  std::vector<BroadRule> broad_rules;
  std::vector<double> margins;
  broad_rules.reserve(rules.size());
  for (const GroupRule& rule : rules) {
    const double clearance = positive_or_zero(rule.clearance_mm);
    const double margin = clearance > 0.0 ? clearance + deviation : contact;
    margins.push_back(margin);
    broad_rules.push_back({margin, rule.group_a, rule.group_b});
  }

  std::vector<CandidatePair> pairs = broad_phase(objects, broad_rules);
  if (operations.keep_pair) {
    std::vector<CandidatePair> kept;
    kept.reserve(pairs.size());
    for (const CandidatePair& pair : pairs) {
      if (operations.keep_pair(pair)) kept.push_back(pair);
    }
    pairs = std::move(kept);
  }
  const std::uint64_t total = pairs.size();

  // Every id of a kept pair gets a number, in the order the run first needs its mesh; the pairs
  // refer to their two objects by number, and the pending pair counts are kept by number. A first
  // need is always a cache miss, so the numbers count the run's first loads (loads again after an
  // eviction come in between), and the first need of number n comes when n ids have been needed.
  // The map from id to number is dropped before any mesh is loaded.
  const bool prepare_ahead = settings.loader_threads > 1;
  std::vector<std::size_t> pair_objects;  // two per pair: the first's number, the second's
  std::vector<std::uint64_t> pending;     // by number
  std::vector<ObjectId> first_needs;      // by number; only for loading ahead
  {
    std::unordered_map<ObjectId, std::size_t, ObjectIdHash> numbers;
    pair_objects.reserve(2 * pairs.size());
    for (const CandidatePair& pair : pairs) {
      for (const ObjectId& id : {pair.first, pair.second}) {
        const auto [at, added] = numbers.try_emplace(id, pending.size());
        if (added) {
          pending.push_back(0);
          if (prepare_ahead) first_needs.push_back(id);
        }
        ++pending[at->second];
        pair_objects.push_back(at->second);
      }
    }
  }

  auto progress = [&](std::uint64_t done) {
    if (operations.on_progress) operations.on_progress(done, total);
  };

  std::vector<PairOutcome> outcomes;
  {
    // With more than one loader thread, workers load the first needs ahead of the loop, and the loop
    // takes each one when it reaches it. Whether the run ends or throws, the preparer stops and
    // joins its workers and frees the meshes it still holds.
    std::unique_ptr<MeshPreparer> preparer;
    if (prepare_ahead && first_needs.size() > 1) {
      preparer = std::make_unique<MeshPreparer>(first_needs, operations.load_mesh,
                                                settings.loader_threads - 1,
                                                settings.prepare_ahead_meshes,
                                                settings.prepare_ahead_triangles);
    }
    std::size_t needed = 0;  // ids needed so far
    auto load = [&](const ObjectId& id, std::size_t number) {
      if (number != needed) return operations.load_mesh(id);  // loaded before and evicted
      ++needed;
      return preparer ? preparer->take() : operations.load_mesh(id);
    };
    // The cache owns every loaded mesh and frees what is left when the run ends or a loader throws.
    MeshCache cache;
    for (std::uint64_t k = 0; k < total; ++k) {
      const CandidatePair& pair = pairs[k];
      progress(k);
      const bool known_rule = pair.rule < rules.size();
      const double clearance = known_rule ? positive_or_zero(rules[pair.rule].clearance_mm) : 0.0;
      const double search = known_rule ? margins[pair.rule] : 0.0;

      const std::size_t number_first = pair_objects[2 * k];
      const std::size_t number_second = pair_objects[2 * k + 1];
      if (!cache.access(pair.first)) cache.insert(pair.first, load(pair.first, number_first));
      if (!cache.access(pair.second)) cache.insert(pair.second, load(pair.second, number_second));
      cache.evict(settings.mesh_cache_triangles, pair.first, pair.second);
      const TriMesh* mesh_first = cache.find(pair.first);
      const TriMesh* mesh_second = cache.find(pair.second);
      assert(mesh_first && mesh_second && "eviction keeps the current pair");

      const NarrowResult result = mesh_distance(*mesh_first, *mesh_second, search, contact);
      const PenetrationShape shape = result.kind == NarrowKind::Penetrating
                                         ? penetration_shape(*mesh_first, *mesh_second, limit)
                                         : PenetrationShape::None;

      assert(pending[number_first] > 0 && pending[number_second] > 0);
      if (--pending[number_first] == 0) cache.remove(pair.first);
      if (--pending[number_second] == 0) cache.remove(pair.second);
      if (result.kind != NarrowKind::Beyond) outcomes.push_back({result, &pair, clearance, shape});
    }
  }

  ClashOutcome outcome;
  outcome.candidate_pairs = total;
  for (const PairOutcome& item : outcomes) {
    ClashRecord record;
    record.first = item.pair->first;
    record.second = item.pair->second;
    record.rule = item.pair->rule;
    record.point_first_mm = item.result.point_a;
    record.point_second_mm = item.result.point_b;
    if (item.result.kind == NarrowKind::Penetrating) {
      record.distance_mm = 0.0;
      record.shape = item.shape;
      record.kind = RecordKind::Penetration;
    } else if (item.clearance > 0.0 && item.clearance > item.result.distance) {
      record.distance_mm = item.result.distance;
      record.kind = RecordKind::Clearance;
    } else {
      if (item.result.distance <= contact) ++outcome.contact_pairs;
      continue;
    }
    outcome.records.push_back(record);
  }
  progress(total);
  return outcome;
}

}  // namespace kv::clash
