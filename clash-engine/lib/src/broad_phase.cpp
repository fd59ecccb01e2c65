// Broad phase: one hierarchy per group that is a rule's second group, walked with the grown box of
// every object of the rule's first group.
#include <clash_engine/broad_phase.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <unordered_map>

#include <spatial_index/bvh.h>

namespace kv::clash {

namespace {

double effective_margin(double margin) {
  return std::isfinite(margin) && margin > 0.0 ? margin : 0.0;
}

// Dense rank of every object's id in byte order (objects sharing an id share a rank), so that a pair
// sorts and compares as one 64-bit key instead of two 16-byte ids.
std::vector<std::uint32_t> id_ranks(std::span<const BroadObject> objects) {
  std::vector<std::uint32_t> by_id(objects.size());
  std::iota(by_id.begin(), by_id.end(), 0u);
  std::sort(by_id.begin(), by_id.end(),
            [&](std::uint32_t x, std::uint32_t y) { return objects[x].id < objects[y].id; });
  std::vector<std::uint32_t> rank(objects.size());
  std::uint32_t next = 0;
  for (std::size_t k = 0; k < by_id.size(); ++k) {
    if (k > 0 && objects[by_id[k]].id != objects[by_id[k - 1]].id) ++next;
    rank[by_id[k]] = next;
  }
  return rank;
}

struct Group {
  std::vector<std::uint32_t> members;  // object indices in input order
  spatial::Bvh tree;                   // item k is members[k]; built on first use as a second group
  bool indexed = false;
};

}  // namespace

std::vector<CandidatePair> broad_phase(std::span<const BroadObject> objects,
                                       std::span<const BroadRule> rules) {
  std::vector<CandidatePair> pairs;
  if (objects.empty() || rules.empty()) return pairs;
  if (objects.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("broad phase object count exceeds u32");
  }

  std::unordered_map<std::uint32_t, Group> groups;
  for (std::uint32_t i = 0; i < objects.size(); ++i) groups[objects[i].group].members.push_back(i);
  const std::vector<std::uint32_t> rank = id_ranks(objects);
  std::vector<std::uint32_t> by_rank(objects.size());
  for (std::uint32_t i = 0; i < objects.size(); ++i) by_rank[rank[i]] = i;

  std::vector<std::uint64_t> keys;  // (rank of first << 32) | rank of second, one rule at a time
  std::vector<spatial::Aabb> boxes;
  for (std::size_t r = 0; r < rules.size(); ++r) {
    const BroadRule& rule = rules[r];
    const auto group_a = groups.find(rule.group_a);
    const auto group_b = groups.find(rule.group_b);
    if (group_a == groups.end() || group_b == groups.end()) continue;

    Group& second = group_b->second;
    if (!second.indexed) {
      boxes.clear();
      for (std::uint32_t j : second.members) boxes.push_back(objects[j].bounds);
      second.tree = spatial::Bvh::build(boxes);
      second.indexed = true;
    }

    const double margin = effective_margin(rule.margin);
    const bool same_group = rule.group_a == rule.group_b;
    keys.clear();
    for (std::uint32_t i : group_a->second.members) {
      const BroadObject& object = objects[i];
      const spatial::Aabb search = margin > 0.0 ? object.bounds.grown(margin) : object.bounds;
      second.tree.visit_overlaps(search, [&](std::uint32_t item) {
        const std::uint32_t j = second.members[item];
        if (same_group && i >= j) return true;  // each unordered pair once, from its lower index
        if (rank[i] == rank[j]) return true;    // one id is one object
        // Boxes grown by the margin overlap along a diagonal while their true gap exceeds it.
        if (object.bounds.distance(objects[j].bounds) > margin) return true;
        const std::uint64_t lo = std::min(rank[i], rank[j]);
        const std::uint64_t hi = std::max(rank[i], rank[j]);
        keys.push_back((lo << 32) | hi);
        return true;
      });
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (std::uint64_t key : keys) {
      pairs.push_back({objects[by_rank[key >> 32]].id,
                       objects[by_rank[key & 0xFFFFFFFFu]].id, static_cast<std::uint64_t>(r)});
    }
  }
  return pairs;
}

}  // namespace kv::clash
