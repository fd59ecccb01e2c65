// The clash run: broad phase over object boxes, exact mesh test of every candidate pair, shape of
// every penetration, and the resulting records and counters.
//
// Thread: the calling one, plus loader threads when the settings ask for them (see ClashOperations
// for what they call). Meshes come from the caller's loader and are owned by the run (held in a
// MeshCache under the triangle budget, freed when their last pair is done, on eviction, on error and
// at the end). Units: millimetres.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <clash_engine/broad_phase.h>
#include <clash_engine/engine_error.h>
#include <clash_engine/narrow/penetration_shape.h>
#include <clash_engine/narrow/tri_mesh.h>
#include <clash_engine/object_id.h>

namespace kv::clash {

// Read by the run, never changed. The run uses sanitised copies: a tolerance, deviation or limit
// that is negative, infinite or NaN counts as 0.
struct ClashSettings {
  double contact_tolerance_mm = 1.0;  // up to this distance meshes touch; search margin of
                                      // rules without clearance
  double mesh_deviation_mm = 0.0;     // added to every positive clearance when searching
  std::uint64_t mesh_cache_triangles = 4'000'000;  // triangle budget of the mesh cache
  double small_shape_limit_mm = 80.0;              // size limit of the "small" penetration shape

  // Threads that load meshes, the calling one included. With 1 (or 0) every mesh is loaded on the
  // calling thread when a pair needs it. With n > 1, n - 1 worker threads (and the calling thread
  // while it would otherwise wait for one of them) load meshes ahead of the pairs that first need
  // them, at most `prepare_ahead_meshes` meshes ahead and not starting another while those loaded
  // ahead hold `prepare_ahead_triangles` or more triangles (the bound on the memory this takes
  // beyond the cache's). The result, the cache's decisions and the calls to keep_pair and
  // on_progress are the same for every thread count.
  unsigned loader_threads = 1;
  std::uint64_t prepare_ahead_meshes = 32;
  std::uint64_t prepare_ahead_triangles = 8'192;
};

struct GroupRule {
  double clearance_mm = 0.0;  // required minimum distance; 0 asks for penetrations only
  std::uint32_t group_a = 0;
  std::uint32_t group_b = 0;
};

enum class RecordKind : std::uint8_t { Penetration = 0, Clearance = 1 };

struct ClashRecord {
  ObjectId first;            // the pair's lower id as produced by the run
  ObjectId second;
  std::uint64_t rule = 0;    // index of the GroupRule the pair came from
  double distance_mm = 0.0;  // 0 for a penetration; the separation for a clearance violation
  Point3 point_first_mm{};   // on the first object
  Point3 point_second_mm{};  // on the second object
  PenetrationShape shape = PenetrationShape::None;  // always None in a clearance record
  RecordKind kind = RecordKind::Penetration;
  bool exact = false;  // always false
  friend bool operator==(const ClashRecord&, const ClashRecord&) = default;
};

struct ClashOutcome {
  std::vector<ClashRecord> records;  // in candidate-pair order
  std::uint64_t candidate_pairs = 0;  // pairs left after the caller's filter
  std::uint64_t contact_pairs = 0;    // pairs without a record whose distance is within contact
  std::uint64_t exact_checks = 0;     // always 0
  std::uint64_t mesh_penetrations_rejected = 0;  // always 0
};

// The caller's operations.
struct ClashOperations {
  // Called once per candidate pair, in pair order, before any mesh is loaded; false drops the pair.
  // Empty: every pair is kept.
  std::function<bool(const CandidatePair&)> keep_pair;
  // Gives the mesh of an object the cache does not hold. Required. To fail, throw (normally an
  // EngineError); the run then ends at once, frees its meshes and lets the exception through.
  //
  // With one loader thread it is called on the calling thread, between the pair's progress call and
  // its exact test. With several it must allow calls from several threads at once, also while
  // on_progress runs (keep_pair is done with before the first load), and its result must depend on
  // the id alone: the first load of each id comes ahead of time, out of order and normally on a
  // worker, and loads ahead of an error the run stops at are made and dropped. What such a load
  // throws comes through where a one-thread run would have thrown it, after the same progress
  // calls. Loads again after an eviction stay on the calling thread, where the pair needs them.
  std::function<TriMesh(const ObjectId&)> load_mesh;
  // (pairs done, pairs total): before each pair and once at the end. Empty: no progress.
  std::function<void(std::uint64_t, std::uint64_t)> on_progress;
};

// Throws EngineError::invalid_settings("contact tolerance must be finite and non-negative") or
// ("clearance must be finite and non-negative") for the first value that is infinite, NaN or
// negative: the contact tolerance first, then the clearances in rule order. -0.0 passes.
void validate_settings(double contact_tolerance_mm, std::span<const double> clearances_mm);

// Objects are known by id only: objects sharing an id share their mesh. Throws whatever the loader
// throws (nothing else but std::bad_alloc); std::invalid_argument when load_mesh is empty.
ClashOutcome run_clash(std::span<const BroadObject> objects, std::span<const GroupRule> rules,
                       const ClashSettings& settings, const ClashOperations& operations);

}  // namespace kv::clash
