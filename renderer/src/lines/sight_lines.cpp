/*
 * Builds sight lines: the feature and form edges of objects near the query plane, split into
 * pieces flagged hidden or visible by the triangles lying over them. sightLines walks chunks and
 * entries once, turning each entry's edges into clipped candidates through addCandidates and,
 * until the occluder cap is passed, its triangles into projected occluders through addOccluders.
 * An OccluderGrid is then built over the candidates' rectangle, and visibilityIntervals samples
 * each candidate against it, bisecting every change of answer. Each interval becomes one segment
 * in the sink, with form, beyond-plane and hidden flags.
 */
#include "lines/sight_lines.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>
#include <vector>

#include "lines/occluder_grid.h"
#include "lines/segment_clip.h"

namespace kvr::detail {

namespace {

// An edge is split at the plane only when its ends lie clearly on both sides.
constexpr double kSplitSlack = 1e-6;
// Hiding surfaces reach at least this far above the plane, whatever the band.
constexpr double kMinOccluderTop = 0.06;
// Triangles seen within about 1.15 degrees of edge-on never hide anything.
constexpr double kEdgeOnRatio = 0.02;
constexpr double kRectangleMargin = 0.001;
// Sampling along a candidate: one sample per 0.05 of projected length, 1 to 24 of them, and 12 halvings
// to locate each change of visibility.
constexpr double kSampleSpacing = 0.05;
constexpr int kMaxSamples = 24;
constexpr int kHalvings = 12;
// Visibility changes shorter than this along the projected edge are absorbed by a neighbour.
constexpr double kMinIntervalLength = 0.002;

// A piece of a feature edge that survived clipping, with the entry it came from; form marks edges
// taken from the form-edge list.
struct SightCandidate {
    Vec3 start;
    Vec3 end;
    const ObjectEntry* entry;
    bool form;
};

// A parameter range along a candidate, 0 at its start and 1 at its end, and whether that range is
// hidden.
struct SightInterval {
    double t0;
    double t1;
    bool hidden;
};

// A range of signed distance from the query plane.
struct Band {
    double lower;
    double upper;
};

// Clips one feature edge to the band and the section planes and splits it at the plane.
void addCandidates(const QueryPlane& plane, const SectionPlanes& sectionPlanes, const Band& band,
                   const float* a, const float* b, const ObjectEntry& entry, bool form,
                   std::vector<SightCandidate>& candidates) {
    Vec3 p0 = widen(a), p1 = widen(b);
    if (!clipFeatureEdge(plane, sectionPlanes, band.lower, band.upper, p0, p1)) return;
    const double d0 = plane.distance(p0), d1 = plane.distance(p1);
    // Splitting only when the ends lie more than 1e-6 from the plane on opposite sides keeps each
    // piece on one side, which the beyond flag later judges by the ends' distances; d0 = -1 and d1
    // = 3 split a quarter of the way along.
    if ((d0 < -kSplitSlack && d1 > kSplitSlack) || (d0 > kSplitSlack && d1 < -kSplitSlack)) {
        const Vec3 x = p0 + (p1 - p0) * (d0 / (d0 - d1));
        candidates.push_back({p0, x, &entry, form});
        candidates.push_back({x, p1, &entry, form});
    } else {
        candidates.push_back({p0, p1, &entry, form});
    }
}

// Collects the object's triangles that can hide something; false once the cap is reached.
bool addOccluders(const QueryPlane& plane, const PlaneFrame& frame, const MeshChunk& chunk,
                  const ObjectEntry& entry, const Band& band, double occluderTop, std::size_t maxOccluders,
                  std::vector<Occluder>& occluders) {
    // Fewer than three indices hold no triangle; returning true keeps collecting.
    if (entry.indexCount <= 2) return true;
    const float* positions = chunk.positions.data();
    const uint32_t* indices = chunk.indices.data() + entry.firstIndex;
    for (uint32_t i = 0; i + 2 < entry.indexCount; i += 3) {
        const Vec3 corner[3] = {widen(positions + 3 * std::size_t(indices[i])),
                                widen(positions + 3 * std::size_t(indices[i + 1])),
                                widen(positions + 3 * std::size_t(indices[i + 2]))};
        const double depth[3] = {plane.distance(corner[0]), plane.distance(corner[1]),
                                 plane.distance(corner[2])};
        // A triangle is left out when all its corners lie below the band or all above occluderTop,
        // so no part of it falls in that depth range.
        if (depth[0] < band.lower && depth[1] < band.lower && depth[2] < band.lower) continue;
        if (depth[0] > occluderTop && depth[1] > occluderTop && depth[2] > occluderTop) continue;
        const Vec3 n = cross(corner[1] - corner[0], corner[2] - corner[0]);
        const double area = length(n);
        // |n . N| / |n| is the cosine between the triangle's normal and the query normal; below
        // 0.02 the triangle is within about 1.15 degrees of edge-on and projects to a sliver. Zero
        // area is rejected first.
        if (area == 0.0 || area * kEdgeOnRatio > std::abs(dot(n, plane.normal))) continue;
        // The cap is checked only for a triangle that would be stored, so exactly maxOccluders
        // qualifying triangles still count as success.
        if (occluders.size() >= maxOccluders) return false;
        Occluder occluder;
        for (int k = 0; k < 3; ++k) {
            // Plane coordinates and depths are narrowed to float here; surfaceAbove widens them
            // again.
            occluder.u[k] = float(dot(frame.u, corner[k]));
            occluder.w[k] = float(dot(frame.w, corner[k]));
            occluder.s[k] = float(depth[k]);
        }
        occluder.id = entry.id;
        occluders.push_back(occluder);
    }
    return true;
}

OccluderGrid::Rectangle candidateRectangle(const PlaneFrame& frame,
                                           const std::vector<SightCandidate>& candidates) {
    // Starts empty at infinities; sightLines builds the grid only with at least one candidate, so
    // the rectangle is finite there.
    OccluderGrid::Rectangle rect{INFINITY, -INFINITY, INFINITY, -INFINITY};
    for (const SightCandidate& candidate : candidates) {
        for (const Vec3& p : {candidate.start, candidate.end}) {
            const double u = dot(frame.u, p), w = dot(frame.w, p);
            rect.umin = std::min(rect.umin, u);
            rect.umax = std::max(rect.umax, u);
            rect.wmin = std::min(rect.wmin, w);
            rect.wmax = std::max(rect.wmax, w);
        }
    }
    // Widened by 0.001 on each side, so the candidates' extreme ends lie strictly inside it.
    rect.umin -= kRectangleMargin;
    rect.umax += kRectangleMargin;
    rect.wmin -= kRectangleMargin;
    rect.wmax += kRectangleMargin;
    return rect;
}

// The candidate's visible and hidden pieces as parameter intervals along it.
void visibilityIntervals(const OccluderGrid* grid, const HidingRule& rule, const SightCandidate& candidate,
                         std::vector<SightInterval>& intervals) {
    intervals.clear();
    const QueryPlane& plane = *rule.plane;
    const double u0 = dot(rule.frame.u, candidate.start), w0 = dot(rule.frame.w, candidate.start);
    const double du = dot(rule.frame.u, candidate.end) - u0, dw = dot(rule.frame.w, candidate.end) - w0;
    const double s0 = plane.distance(candidate.start), s1 = plane.distance(candidate.end);
    const double projected = std::sqrt(du * du + dw * dw);
    // Without a grid, or with a grid holding no entries, the whole candidate is one visible
    // interval.
    if (grid == nullptr || !grid->hasEntries()) {
        intervals.push_back({0.0, 1.0, false});
        return;
    }
    const uint32_t id = candidate.entry->id;
    auto hiddenAt = [&](double t) {
        return grid->surfaceAbove(rule, u0 + t * du, w0 + t * dw, s0 + t * (s1 - s0), id);
    };

    // One sample per 0.05 of projected length, at the midpoints of equal steps; a projected length
    // of 0.3 gives 6 samples at t = 1/12, 3/12, ..., 11/12, and any length over 1.15 gives 24.
    const int samples = int(std::clamp(std::ceil(projected / kSampleSpacing), 1.0, double(kMaxSamples)));
    double previousT = 0.0, lastBreak = 0.0;
    bool previous = false;
    for (int k = 0; k < samples; ++k) {
        const double t = (k + 0.5) / samples;
        const bool hidden = hiddenAt(t);
        if (k > 0 && hidden != previous) {
            // Bisection keeps lo on the previous answer and hi on the new one; 12 halvings narrow
            // the change to 1/4096 of the sample gap, and the split is the midpoint of what
            // remains.
            double lo = previousT, hi = t;
            for (int halving = 0; halving < kHalvings; ++halving) {
                const double mid = (lo + hi) / 2.0;
                if (hiddenAt(mid) == previous) {
                    lo = mid;
                } else {
                    hi = mid;
                }
            }
            const double split = (lo + hi) / 2.0;
            intervals.push_back({lastBreak, split, previous});
            lastBreak = split;
        }
        previousT = t;
        previous = hidden;
    }
    // The first interval starts at 0 with the first sample's answer and the last ends at 1 with
    // the last sample's, so a change between an end and its nearest sample is not seen.
    intervals.push_back({lastBreak, 1.0, previous});

    // Absorb pieces too short to draw into a neighbour (the predecessor, or the successor of the first).
    for (std::size_t i = 0; i < intervals.size() && intervals.size() > 1;) {
        // Length is measured in the plane, t span times the projected length; a piece under 0.002
        // is absorbed. i does not advance after an erase, so the element moved into slot i is
        // checked next, and one remaining interval is kept however short.
        if ((intervals[i].t1 - intervals[i].t0) * projected >= kMinIntervalLength) {
            ++i;
            continue;
        }
        if (i > 0) {
            intervals[i - 1].t1 = intervals[i].t1;
        } else {
            intervals[1].t0 = intervals[0].t0;
        }
        intervals.erase(intervals.begin() + std::ptrdiff_t(i));
    }
    // Merge neighbours with the same answer.
    std::size_t kept = 0;
    // Absorbing can leave neighbours with the same answer; compacting them in place leaves
    // intervals that alternate between hidden and visible.
    for (std::size_t i = 1; i < intervals.size(); ++i) {
        if (intervals[i].hidden == intervals[kept].hidden) {
            intervals[kept].t1 = intervals[i].t1;
        } else {
            intervals[++kept] = intervals[i];
        }
    }
    intervals.resize(kept + 1);
}

}  // namespace

void sightLines(const SceneState& scene, const SectionPlanes& sectionPlanes, const QueryPlane& plane,
                const SightBands& bands, const uint32_t* listedIds, std::size_t listedCount,
                const FeatureSource& features, SegmentSink& sink, std::size_t maxOccluders) {
    const std::unordered_set<uint32_t> listed(listedIds, listedIds + listedCount);
    const PlaneFrame frame = planeFrame(plane);
    const Band listedBand{-bands.a, bands.b};
    // Listed objects use the band from -a to b; all others use -min(c, a) to min(d, b), which
    // never reaches past the listed band.
    const Band otherBand{-std::min(bands.c, bands.a), std::min(bands.d, bands.b)};

    std::vector<SightCandidate> candidates;
    std::vector<Occluder> occluders;
    bool collecting = true;
    for (const MeshChunk& chunk : scene.chunks) {
        if (chunk.visibleCount == 0) continue;
        for (const ObjectEntry& entry : chunk.objects) {
            if (!takenByLineQueries(entry)) continue;
            const Band& band = listed.count(entry.id) != 0 ? listedBand : otherBand;
            const BoxDistance box = boxDistance(plane, entry.bounds);
            // An object whose span along the normal, centre ± reach, does not meet its band is
            // skipped, so its edges are not candidates and its triangles not occluders.
            if (box.centre - box.reach > band.upper || band.lower > box.centre + box.reach) continue;

            const std::shared_ptr<const Features> record = features(chunk, entry);
            // Within an entry, plain feature segments come before form edges, so candidates follow
            // chunk, entry, then list order.
            for (const FeatureSegment& segment : record->segments) {
                addCandidates(plane, sectionPlanes, band, segment.a, segment.b, entry, false, candidates);
            }
            for (const FormEdge& edge : record->formEdges) {
                addCandidates(plane, sectionPlanes, band, edge.a, edge.b, entry, true, candidates);
            }
            if (collecting) {
                // Occluders reach up to at least 0.06 above the plane, the same minimum top
                // surfaceAbove uses.
                const double occluderTop = std::max(kMinOccluderTop, band.upper);
                // Once one entry hits the cap, collecting stays false and no later entry adds
                // occluders.
                collecting =
                    addOccluders(plane, frame, chunk, entry, band, occluderTop, maxOccluders, occluders);
            }
        }
    }
    // Past the cap there is no visibility test at all.
    if (!collecting) occluders = {};

    std::optional<OccluderGrid> grid;
    // The grid needs both occluders and candidates; otherwise the null grid makes every candidate
    // one visible interval.
    if (!occluders.empty() && !candidates.empty())
        grid.emplace(occluders, candidateRectangle(frame, candidates));
    // The hiding band is the listed band, -a to b, for every candidate, whichever band the
    // candidate itself was clipped to.
    const HidingRule rule{&plane, frame, &sectionPlanes, bands.a, bands.b};

    std::vector<SightInterval> intervals;
    for (const SightCandidate& candidate : candidates) {
        visibilityIntervals(grid ? &*grid : nullptr, rule, candidate, intervals);
        // Distance is affine along the segment, so the ends' sum is twice the midpoint's distance;
        // a negative sum puts the candidate beyond the plane.
        const bool beyond = plane.distance(candidate.start) + plane.distance(candidate.end) < 0.0;
        const Vec3 along = candidate.end - candidate.start;
        for (const SightInterval& interval : intervals) {
            // Past the occluder cap no visibility test ran, so a candidate is marked hidden
            // exactly when it lies beyond the plane.
            const bool hidden = collecting ? interval.hidden : beyond;
            const uint8_t flags = uint8_t((candidate.form ? kSegmentFormEdge : 0) |
                                          (beyond ? kSegmentBeyondPlane : 0) | (hidden ? kSegmentHidden : 0));
            // Interval ends are mapped back into 3D along the candidate; the sink narrows them to
            // float.
            sink.add(candidate.start + along * interval.t0, candidate.start + along * interval.t1,
                     candidate.entry->id, candidate.entry->colour, flags);
        }
    }
}

}  // namespace kvr::detail
