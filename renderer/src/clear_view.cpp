/*
 * Finds a viewing direction from which the listed objects are seen past other objects. The listed
 * objects' triangles that no section plane cuts away become samples weighted by twice their area,
 * and at most 32 are picked by systematic sampling. Visible objects that are not listed, and whose
 * boxes lie close enough to matter, become occluders. Each viewpoint is scored by which sampled
 * centroids see the eye, and how squarely. The current direction is scored first, and the
 * 72-direction fan is scored only when the current one falls short.
 */
#include "clear_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ray_triangle.h"

namespace kvr::detail {

namespace {

// Sets the sampling step: totalWeight / 32.
constexpr std::size_t kMaxSamples = 32;
// The current view stays when this share of the samples is unblocked with at least this score.
constexpr double kGoodFraction = 0.8;
constexpr double kGoodScore = 0.5;
// A fan direction must beat the current one by this factor (after the bias towards the current one).
constexpr double kClearlyBetter = 1.15;
// Gives a bias factor from 1.0 for the direction opposite the current one up to 1.15 for the
// current one itself. That matches kClearlyBetter, so a fan copy of the current direction ties
// with best and does not replace it.
constexpr double kBiasWeight = 0.075;
// Six pitches times twelve yaws (0, 30, ..., 330 degrees) make 72 candidates.
constexpr double kFanPitchesDegrees[] = {25.0, 55.0, -25.0, 5.0, 80.0, -60.0};
constexpr int kFanYaws = 12;
constexpr double kFanYawStepDegrees = 30.0;
// The first 0.002 of a line of sight (at most half of it) is not tested: the sample's own surface.
constexpr double kStartClearance = 0.002;
// Below this, the line is taken as parallel to an axis's slabs, and only the origin's position on
// that axis decides.
constexpr double kParallelAxis = 1e-12;

// `weight` is the length of the triangle's cross product, twice its area.
struct ViewSample {
    Vec3 centroid;
    Vec3 normal;  // unit
    double weight;
};

// Keeps the widened bounds so the box rejection needs no lookup per line of sight.
struct OccludingObject {
    const MeshChunk* chunk;
    const ObjectEntry* entry;
    Vec3 boxMin;
    Vec3 boxMax;
};

// From the target towards the eye, as the camera's back axis.
Vec3 direction(double yaw, double pitch) {
    return cameraBasis(yaw, pitch).back;
}

Vec3 corner(const MeshChunk& chunk, uint32_t index) {
    // Positions hold three floats per vertex, widened here to double.
    return widen(chunk.positions.data() + 3 * std::size_t(index));
}

// Clips the parameter range [t0, t1] of g + t D to a box by the slab method.
bool rangeMeetsBox(Vec3 g, Vec3 d, const Vec3& lo, const Vec3& hi, double t0, double t1) {
    const double origin[3] = {g.x, g.y, g.z}, dir[3] = {d.x, d.y, d.z};
    const double low[3] = {lo.x, lo.y, lo.z}, high[3] = {hi.x, hi.y, hi.z};
    for (int axis = 0; axis < 3; ++axis) {
        // A line parallel to the slabs misses the box unless its origin lies between them.
        if (std::abs(dir[axis]) < kParallelAxis) {
            if (origin[axis] < low[axis] || origin[axis] > high[axis]) return false;
            continue;
        }
        // Entry and exit parameters on this axis narrow [t0, t1]; an empty range means the box is
        // missed.
        double ta = (low[axis] - origin[axis]) / dir[axis], tb = (high[axis] - origin[axis]) / dir[axis];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

// Whether an occluder blocks the line of sight from g to the eye.
bool segmentOccluded(const std::vector<OccludingObject>& occluders, const SectionPlanes& planes, Vec3 g,
                     Vec3 eye) {
    const Vec3 d = eye - g;
    const double h = length(d);
    // A sample at the eye has no line of sight to block.
    if (h <= 1e-9) return false;
    // Example: h = 1 gives tmin = 0.002, and h = 0.001 gives 2, capped to 0.5.
    const double tmin = std::min(kStartClearance / h, 0.5);
    for (const OccludingObject& occluder : occluders) {
        // Skips every triangle of an occluder whose box the tested part of the line misses.
        if (!rangeMeetsBox(g, d, occluder.boxMin, occluder.boxMax, tmin, 1.0)) continue;
        const MeshChunk& chunk = *occluder.chunk;
        const uint32_t* indices = chunk.indices.data() + occluder.entry->firstIndex;
        // The `i + 2` test ignores a trailing incomplete triple.
        for (uint32_t i = 0; i + 2 < occluder.entry->indexCount; i += 3) {
            const std::optional<double> hit = rayTriangle(g, d, corner(chunk, indices[i]),
                                                          corner(chunk, indices[i + 1]), corner(chunk, indices[i + 2]));
            if (!hit) continue;
            const double t = *hit;
            // Hits at or beyond the eye, or within the clearance, do not block.
            if (!(t > tmin && t < 1.0)) continue;
            // A hit point cut away by a section plane is not there to block, so the search goes
            // on.
            if (!planes.cutsAway(g + d * t, 0.0)) return true;
        }
    }
    return false;
}

// `score` averages over all chosen samples, with occluded ones adding 0; `fraction` is the
// unoccluded share.
struct ViewScore {
    double score;
    double fraction;
};

}  // namespace

ClearViewAnswer clearView(const SceneState& scene, const SectionPlanes& sectionPlanes, const ViewState& view,
                          uint32_t width, uint32_t height, const uint32_t* ids, std::size_t idCount,
                          double radius, double yaw, double pitch) {
    ClearViewAnswer answer;
    // The listed ids in ascending order, each once.
    std::vector<uint32_t> listed(ids, ids + idCount);
    // Sorting and removing duplicates lets the occluder pass exclude listed ids by binary search.
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());

    std::vector<ViewSample> samples;
    double totalWeight = 0.0;
    bool found = false;
    Vec3 boxMin, boxMax;
    for (const uint32_t id : listed) {
        ObjectLocation location;
        const ObjectEntry* entry = scene.findObject(id, &location);
        // Unknown ids add neither to the box nor to the samples.
        if (entry == nullptr) continue;
        const Vec3 lo = widen(entry->bounds.min), hi = widen(entry->bounds.max);
        if (!found) {
            boxMin = lo;
            boxMax = hi;
            found = true;
        } else {
            boxMin = {std::min(boxMin.x, lo.x), std::min(boxMin.y, lo.y), std::min(boxMin.z, lo.z)};
            boxMax = {std::max(boxMax.x, hi.x), std::max(boxMax.y, hi.y), std::max(boxMax.z, hi.z)};
        }
        const MeshChunk& chunk = scene.chunks[location.chunk];
        const uint32_t* indices = chunk.indices.data() + entry->firstIndex;
        for (uint32_t i = 0; i + 2 < entry->indexCount; i += 3) {
            const Vec3 a = corner(chunk, indices[i]), b = corner(chunk, indices[i + 1]),
                       c = corner(chunk, indices[i + 2]);
            const Vec3 n = cross(b - a, c - a);
            const double weight = length(n);
            // Degenerate or non-finite triangles give no sample.
            if (!(weight > 0.0) || !std::isfinite(weight)) continue;
            const Vec3 centroid = (a + b + c) / 3.0;
            if (sectionPlanes.cutsAway(centroid, 0.0)) continue;
            samples.push_back({centroid, n / weight, weight});
            totalWeight += weight;
        }
    }
    // Result 2 when no listed object was found or no sample survived.
    if (!found || samples.empty() || !(totalWeight > 0.0)) {
        answer.result = 2;
        return answer;
    }

    // Systematic area-weighted choice of at most 32 samples.
    std::vector<const ViewSample*> chosen;
    // Example: total weight 64 gives step 2 and a first threshold of 1. With weights 5 then 1, the
    // first sample is chosen and the threshold jumps to 7, so the second is skipped. A heavy
    // sample is therefore chosen once, however many steps it spans.
    const double step = totalWeight / double(kMaxSamples);
    double threshold = step / 2.0, running = 0.0;
    for (const ViewSample& sample : samples) {
        running += sample.weight;
        if (running >= threshold && chosen.size() < kMaxSamples) {
            chosen.push_back(&sample);
            while (threshold <= running) threshold += step;
        }
    }
    // Ensures at least one sample, so the scores' divisions by chosen.size() are never by zero.
    if (chosen.empty()) chosen.push_back(&samples.front());

    // The distance at which a sphere of the given radius fills the view.
    const double distance = framingDistance(view, radius, width, height);
    const Vec3 centre = (boxMin + boxMax) / 2.0;
    const double diagonal = length(boxMax - boxMin);

    std::vector<OccludingObject> occluders;
    // Every centroid lies within half the diagonal of the centre, and every eye lies at `distance`
    // from it. So any segment between them stays within `reach`, and boxes farther away cannot
    // block.
    const double reach = diagonal / 2.0 + distance;
    for (const MeshChunk& chunk : scene.chunks) {
        if (chunk.visibleCount == 0) continue;
        for (const ObjectEntry& entry : chunk.objects) {
            // Hidden, removed and listed objects never occlude.
            if (!entry.visible || entry.removed || std::binary_search(listed.begin(), listed.end(), entry.id))
                continue;
            const Vec3 lo = widen(entry.bounds.min), hi = widen(entry.bounds.max);
            // The per-axis gap from the centre to the box is 0 when the centre lies within the
            // box's extent on that axis.
            const double gap[3] = {std::max({lo.x - centre.x, centre.x - hi.x, 0.0}),
                                   std::max({lo.y - centre.y, centre.y - hi.y, 0.0}),
                                   std::max({lo.z - centre.z, centre.z - hi.z, 0.0})};
            if (gap[0] * gap[0] + gap[1] * gap[1] + gap[2] * gap[2] <= reach * reach) {
                occluders.push_back({&chunk, &entry, lo, hi});
            }
        }
    }

    auto scoreViewpoint = [&](Vec3 towardsEye) {
        const Vec3 eye = centre + towardsEye * distance;
        double sum = 0.0;
        std::size_t counted = 0;
        for (const ViewSample* sample : chosen) {
            if (segmentOccluded(occluders, sectionPlanes, sample->centroid, eye)) continue;
            ++counted;
            const Vec3 toEye = eye - sample->centroid;
            // The facing term ranges from 0.25 edge-on to 1.0 head-on. The absolute value counts
            // back faces the same as front faces.
            sum += std::abs(dot(sample->normal, toEye / length(toEye))) * 0.75 + 0.25;
        }
        return ViewScore{sum / double(chosen.size()), double(counted) / double(chosen.size())};
    };

    const double currentPitch = clampPitch(pitch);
    const Vec3 current = direction(yaw, currentPitch);
    const ViewScore here = scoreViewpoint(current);
    answer.visibleFraction = here.fraction;
    // A good current view returns with `searched` false, so the caller keeps its own yaw and
    // pitch.
    if (here.fraction >= kGoodFraction && here.score >= kGoodScore) return answer;

    answer.searched = true;
    // Stays at the current direction (pitch clamped) when no candidate clears the bar.
    answer.yaw = yaw;
    answer.pitch = currentPitch;
    // A candidate must exceed 1.15 times the current score after its bias. With a current score of
    // 0, any positive score wins.
    double best = kClearlyBetter * here.score;
    for (const double pitchDegrees : kFanPitchesDegrees) {
        for (int k = 0; k < kFanYaws; ++k) {
            const double fanYaw = radians(k * kFanYawStepDegrees);
            const double fanPitch = radians(pitchDegrees);
            const Vec3 candidate = direction(fanYaw, fanPitch);
            const ViewScore score = scoreViewpoint(candidate);
            // Example: the biased score is the score times 1.15 when the candidate matches the
            // current direction, 1.075 when perpendicular, and 1.0 when opposite. Because of the
            // strict `>`, ties keep the earlier candidate.
            const double biased = score.score * ((dot(candidate, current) + 1.0) * kBiasWeight + 1.0);
            if (biased > best) {
                best = biased;
                answer.yaw = fanYaw;
                answer.pitch = fanPitch;
                // The fraction reported belongs to the winning direction.
                answer.visibleFraction = score.fraction;
            }
        }
    }
    return answer;
}

}  // namespace kvr::detail
