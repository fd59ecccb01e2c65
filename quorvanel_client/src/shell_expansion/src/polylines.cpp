// Chaining one part's section segments into polylines through exactly equal end points.

#include <bit>
#include <unordered_map>

#include "expansion_steps.h"

namespace qv::detail {
namespace {

// Equality is exact on both coordinates, so -0.0 and 0.0 count as one point.
struct PointKey {
    UV point;
    bool operator==(const PointKey& other) const { return point == other.point; }
};

// Equal keys must hash alike for the map, and the zero normalisation below covers the one pair of
// finite doubles that compare equal with different bit patterns.
struct PointHash {
    std::size_t operator()(const PointKey& key) const noexcept {
        // + 0.0 turns −0.0 into 0.0, so the two equal zeros hash alike.
        const auto u = std::bit_cast<std::uint64_t>(key.point.u + 0.0);
        const auto v = std::bit_cast<std::uint64_t>(key.point.v + 0.0);
        std::uint64_t h = u * 0x9E3779B97F4A7C15ull;
        h ^= v + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h ^ (h >> 31));
    }
};

}  // namespace

// Maps each end point to the segments meeting there. Each walk then starts from an untaken segment
// and keeps taking the first untaken segment at its last point, appending that segment's far end,
// until none is left.
std::vector<std::vector<UV>> _polylines(const std::vector<double>& segments,
                                        const std::vector<int>& indices) {
    // Segments are numbered by their place in `indices` from here on.
    const auto first = [&](int k) {
        const std::size_t s = static_cast<std::size_t>(indices[static_cast<std::size_t>(k)]);
        return UV{segments[4 * s], segments[4 * s + 1]};
    };
    const auto second = [&](int k) {
        const std::size_t s = static_cast<std::size_t>(indices[static_cast<std::size_t>(k)]);
        return UV{segments[4 * s + 2], segments[4 * s + 3]};
    };
    const int count = static_cast<int>(indices.size());

    // Map from point to the segments ending there, in insertion order (entries kept in a vector).
    std::unordered_map<PointKey, int, PointHash> entryOf;
    entryOf.reserve(indices.size() * 2);
    std::vector<std::pair<UV, std::vector<int>>> entries;
    const auto entryAt = [&](UV p) -> int {
        const auto [it, added] = entryOf.try_emplace(PointKey{p}, static_cast<int>(entries.size()));
        if (added) entries.push_back({p, {}});
        return it->second;
    };
    for (int s = 0; s < count; ++s) {
        const UV a = first(s), b = second(s);
        // A zero-length segment joins nothing, so it stays out of the map and is also skipped as a
        // start.
        if (a == b) continue;
        entries[entryAt(a)].second.push_back(s);
        entries[entryAt(b)].second.push_back(s);
    }
    const auto freeEnd = [&](UV p) {
        const auto it = entryOf.find(PointKey{p});
        return it != entryOf.end() && entries[it->second].second.size() == 1;
    };

    // Free-end segments come first, so open polylines begin at an end. Then every segment follows
    // in order, so loops, which have no free end, start at their lowest-numbered segment. Repeats
    // are stopped by taken.
    std::vector<int> candidates;
    for (const auto& entry : entries)
        if (entry.second.size() == 1) candidates.push_back(entry.second.front());
    for (int s = 0; s < count; ++s) candidates.push_back(s);

    std::vector<char> taken(indices.size(), 0);
    std::vector<std::vector<UV>> lines;
    for (const int s : candidates) {
        const UV a = first(s), b = second(s);
        if (a == b || taken[s]) continue;
        taken[s] = 1;
        // The line starts at the free end; a segment free at both ends keeps the order a, b.
        std::vector<UV> line = freeEnd(b) && !freeEnd(a) ? std::vector<UV>{b, a} : std::vector<UV>{a, b};
        for (;;) {
            const UV last = line.back();
            // The lookup never fails, because last is an end of a segment that was entered.
            const std::vector<int>& at = entries[entryOf.find(PointKey{last})->second].second;
            int next = -1;
            for (const int t : at)
                if (!taken[t]) {
                    next = t;
                    break;
                }
            if (next < 0) break;
            taken[next] = 1;
            // The loop s0 (A, B), s1 (B, C), s2 (C, A) taken from s0 yields A, B, C, A, then stops
            // because all three segments are taken.
            line.push_back(first(next) == last ? second(next) : first(next));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace qv::detail
