// Broad phase: turns objects (id, box, group) and rules (margin, two groups) into the candidate pairs
// that the exact mesh test then examines. A pair is a candidate when the two objects' boxes lie within
// the rule's margin of each other. Pure function: inputs in, a new list out; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <clash_engine/object_id.h>
#include <spatial_index/aabb.h>

namespace kv::clash {

struct BroadObject {
  ObjectId id;
  spatial::Aabb bounds;  // valid (made by Aabb::create); the caller checks it
  std::uint32_t group = 0;  // any value, not necessarily dense
};

struct BroadRule {
  double margin = 0.0;  // model units; NaN, infinite, zero or negative acts as 0
  std::uint32_t group_a = 0;
  std::uint32_t group_b = 0;  // may equal group_a: the group against itself
};

struct CandidatePair {
  ObjectId first;   // the smaller id
  ObjectId second;  // the larger id
  std::uint64_t rule = 0;  // index of the rule that found the pair
  friend bool operator==(const CandidatePair&, const CandidatePair&) = default;
};

// Pairs ordered by rule, then first, then second, without repeats. Objects sharing an id never pair
// with each other. A rule whose group has no objects gives nothing but still uses up its index.
// Throws std::length_error for more than 2^32 - 1 objects (objects are numbered in 32 bits).
std::vector<CandidatePair> broad_phase(std::span<const BroadObject> objects,
                                       std::span<const BroadRule> rules);

}  // namespace kv::clash
