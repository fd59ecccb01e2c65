// The expansion over all stations: girth direction and origin, the stations' horizontal positions
// along the plate surface, the plate outlines, the frame marks and the longitudinal traces.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "expansion_steps.h"

namespace qv {
namespace {

using detail::_Chain;
using detail::_Laid;
using detail::UV;

// Touching pieces of one frame this close together make one mark.
constexpr double kMarkJoinMm = 1;
// Shorter frame marks are noise of the touching test, not drawn.
constexpr double kMarkMinMm = 5;
// Positions this close beyond the first or last station still map onto it.
constexpr double kAlongSlackMm = 1e-6;

// The station without the segments whose coordinates are not finite (they would poison the exact
// point map, the sums and the girth) and without ids beyond the segments or segments beyond the ids.
ExpansionStation finiteOnly(ExpansionStation station) {
    // Only whole quadruples paired with an id count: 10 doubles and 3 ids give 2 segments, and the
    // half segment and the third id are dropped.
    const std::size_t count = std::min(station.segments.size() / 4, station.ids.size());
    ExpansionStation kept;
    kept.atMm = station.atMm;
    kept.segments.reserve(count * 4);
    kept.ids.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double* s = &station.segments[4 * i];
        // A segment is dropped together with its id, so the two arrays stay aligned index for
        // index.
        if (!std::isfinite(s[0]) || !std::isfinite(s[1]) || !std::isfinite(s[2]) || !std::isfinite(s[3]))
            continue;
        kept.segments.insert(kept.segments.end(), s, s + 4);
        kept.ids.push_back(station.ids[i]);
    }
    return kept;
}

// Records in order of first appearance of their id.
template <typename Value>
struct Ordered {
    std::vector<std::pair<std::int64_t, Value>> entries;
    std::map<std::int64_t, std::size_t> index;
    // Default-constructs a record on an id's first use. A returned reference lasts only until the
    // next new id, because entries may reallocate.
    Value& operator[](std::int64_t id) {
        const auto [it, added] = index.try_emplace(id, entries.size());
        if (added) entries.push_back({id, Value{}});
        return entries[it->second].second;
    }
};

}  // namespace

// Runs in a fixed order: filter and sort the stations, lay each one, fix the girth direction and
// every chain's offset, then the station positions that outlines and marks both use.
std::optional<ShellExpansion> ShellExpansion::build(std::array<double, 2> referencePoint,
                                                    const std::set<std::int64_t>& plateIds,
                                                    std::vector<ExpansionStation> stations,
                                                    const std::set<std::int64_t>& crossingIds,
                                                    double centreU) {
    std::vector<ExpansionStation> sorted;
    sorted.reserve(stations.size());
    for (ExpansionStation& station : stations) sorted.push_back(finiteOnly(std::move(station)));
    // The sort is stable, so stations at the same atMm keep their input order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ExpansionStation& a, const ExpansionStation& b) { return a.atMm < b.atMm; });

    const UV reference{referencePoint[0], referencePoint[1]};
    std::vector<_Laid> laid;
    // Stations without a plate path drop out here, so every later index k counts laid stations
    // only.
    for (const ExpansionStation& station : sorted)
        if (std::optional<_Laid> one = detail::_lay(station, plateIds, reference, centreU))
            laid.push_back(std::move(*one));
    if (laid.empty()) return std::nullopt;

    const auto fold = [centreU](UV p) { return std::abs(p.u - centreU); };

    // Girth direction: the overall run of all chains, folded about the centre line.
    double du = 0, dv = 0;
    // Example: one chain from (0, 0) to (9000, 12000) with centreU 0 sums to (9000, 12000), a run
    // of 15000, giving the direction (0.6, 0.8).
    for (const _Laid& station : laid)
        for (const _Chain& chain : station.chains) {
            du += fold(chain.points.back()) - fold(chain.points.front());
            dv += chain.points.back().v - chain.points.front().v;
        }
    const double run = std::hypot(du, dv);
    // With no net run, from cancelling chains or equal ends, the girth runs straight up.
    if (run > 0) {
        du /= run;
        dv /= run;
    } else {
        du = 0;
        dv = 1;
    }
    double origin = std::numeric_limits<double>::infinity();
    double top = -std::numeric_limits<double>::infinity();
    for (_Laid& station : laid)
        for (_Chain& chain : station.chains) {
            // A chain's offset is its first point projected on the girth direction. Its girth
            // range is that offset plus its arc length, and origin is the lowest start over all
            // chains.
            chain.offsetMm = fold(chain.points.front()) * du + chain.points.front().v * dv;
            origin = std::min(origin, chain.offsetMm);
            top = std::max(top, chain.offsetMm + chain.length());
        }

    ShellExpansion expansion;
    expansion.girthMm = top - origin;
    expansion.stationCount = static_cast<int>(laid.size());

    // Horizontal positions: each step is the station spacing combined with how far the plates' surface
    // moves square to the section between the two stations, at the middle of their best girth overlap.
    std::vector<double> position(laid.size());
    // The horizontal axis starts at the first laid station's own position.
    position[0] = laid[0].atMm();
    for (std::size_t k = 0; k + 1 < laid.size(); ++k) {
        const _Chain* bestA = nullptr;
        const _Chain* bestB = nullptr;
        double bestOverlap = 0;
        for (const _Chain& a : laid[k].chains)
            for (const _Chain& b : laid[k + 1].chains) {
                const double overlap = std::min(a.offsetMm + a.length(), b.offsetMm + b.length()) -
                                       std::max(a.offsetMm, b.offsetMm);
                // The comparison is strict, so the first chain pair with the largest overlap wins.
                // Chains that only touch or miss leave no pair, and the step is then the spacing
                // alone.
                if (overlap > bestOverlap) {
                    bestOverlap = overlap;
                    bestA = &a;
                    bestB = &b;
                }
            }
        double d = 0;
        if (bestA) {
            const double h = std::max(bestA->offsetMm, bestB->offsetMm) + bestOverlap / 2;
            const auto [p, t] = bestA->at(h - bestA->offsetMm);
            const UV q = bestB->at(h - bestB->offsetMm).first;
            const double qu = q.u - p.u, qv = q.v - p.v;
            const double along = qu * t.u + qv * t.v;
            // d is the part of q - p square to A's tangent: q - p = (30, 40) with t = (0, 1) gives
            // along 40 and d 30. The max keeps rounding from making the square negative.
            d = std::sqrt(std::max(0.0, qu * qu + qv * qv - along * along));
        }
        const double spacing = laid[k + 1].atMm() - laid[k].atMm();
        // A spacing of 400 with d 30 gives a step of sqrt(160900), about 401.12.
        position[k + 1] = position[k] + std::sqrt(spacing * spacing + d * d);
    }
    for (std::size_t k = 0; k < laid.size(); ++k) {
        expansion.stationsMm.push_back(laid[k].atMm());
        expansion.laidMm.push_back(position[k]);
    }

    // Plate outlines: per plate its girth interval at every laid station where it occurs.
    struct Entry {
        std::size_t k;
        double low, high;
    };
    Ordered<std::vector<Entry>> plates;
    for (std::size_t k = 0; k < laid.size(); ++k) {
        Ordered<Entry> here;
        for (const _Chain& chain : laid[k].chains)
            for (const _Chain::Span& span : chain.spans) {
                // Girths are measured from origin, so the lowest chain start sits at girth 0.
                const double low = chain.offsetMm + span.fromMm - origin;
                const double high = chain.offsetMm + span.toMm - origin;
                // This is tested before operator[] inserts. A new entry takes the span itself
                // rather than a zeroed Entry, whose 0 would distort min and max.
                const bool first = !here.index.count(span.id);
                Entry& entry = here[span.id];
                if (first) {
                    entry = Entry{k, low, high};
                } else {
                    entry.low = std::min(entry.low, low);
                    entry.high = std::max(entry.high, high);
                }
            }
        // A plate seen in several chains or spans at one station becomes one interval, from its
        // lowest to its highest girth.
        for (const auto& [id, entry] : here.entries) plates[id].push_back(entry);
    }
    for (const auto& [id, entries] : plates.entries) {
        for (std::size_t e = 0; e < entries.size(); ++e) {
            const Entry& entry = entries[e];
            const double x = position[entry.k];
            // Runs are consecutive laid indexes. For a plate at stations 3, 4 and 5, end lines
            // stand at 3 and 5 only, with low and high edges from 3 to 4 and 4 to 5. A plate at
            // one station alone gets just its end line.
            const bool before = e > 0 && entries[e - 1].k + 1 == entry.k;
            const bool after = e + 1 < entries.size() && entries[e + 1].k == entry.k + 1;
            if (!before || !after)
                expansion.outlines.push_back(ExpansionLine{x, entry.low, x, entry.high, id});
            if (after) {
                const Entry& next = entries[e + 1];
                const double nx = position[next.k];
                expansion.outlines.push_back(ExpansionLine{x, entry.low, nx, next.low, id});
                expansion.outlines.push_back(ExpansionLine{x, entry.high, nx, next.high, id});
            }
        }
    }

    // Marks: frames square to the stations where they touch the plates; every other touching part as
    // a trace through the middles of its girth intervals.
    struct Middle {
        std::size_t k;
        double girth;
    };
    Ordered<std::vector<Middle>> traces;
    for (_Laid& station : laid) station.index();
    for (std::size_t k = 0; k < laid.size(); ++k) {
        const _Laid& station = laid[k];
        const ExpansionStation& source = *station.station;
        Ordered<std::vector<std::pair<double, double>>> frames;
        Ordered<std::pair<double, double>> others;
        for (std::size_t i = 0; i < source.ids.size(); ++i) {
            const std::int64_t id = source.ids[i];
            if (plateIds.count(id)) continue;
            const double* s = &source.segments[4 * i];
            const auto a = station.girthAt(s[0], s[1]);
            const auto b = station.girthAt(s[2], s[3]);
            // Both ends must lie within 25 mm of the same chain, so a segment spanning two chains
            // or lying away from the plates is skipped.
            if (!a || !b || a->first != b->first) continue;
            const double offset = station.chains[static_cast<std::size_t>(a->first)].offsetMm - origin;
            const double ga = offset + a->second, gb = offset + b->second;
            const double low = std::min(ga, gb), high = std::max(ga, gb);
            if (crossingIds.count(id)) {
                frames[id].push_back({low, high});
            } else {
                // This uses the same first-use test as the plates. others keeps one interval per
                // id at this station, the union of all its segments.
                const bool first = !others.index.count(id);
                auto& interval = others[id];
                if (first) {
                    interval = {low, high};
                } else {
                    interval.first = std::min(interval.first, low);
                    interval.second = std::max(interval.second, high);
                }
            }
        }
        for (auto& [id, pieces] : frames.entries) {
            std::sort(pieces.begin(), pieces.end());
            // pieces is never empty, because a frame entry is created only by pushing a piece.
            std::pair<double, double> current = pieces.front();
            const auto emit = [&](std::pair<double, double> merged) {
                if (merged.second - merged.first >= kMarkMinMm)
                    expansion.marks.push_back(
                        ExpansionLine{position[k], merged.first, position[k], merged.second, id});
            };
            for (std::size_t p = 1; p < pieces.size(); ++p) {
                // Example: (100, 103), (103.5, 110) and (200, 202) merge the first two within the
                // 1 mm gap into (100, 110), drawn at length 10. (200, 202) is shorter than 5 mm
                // and is not drawn.
                if (pieces[p].first <= current.second + kMarkJoinMm) {
                    current.second = std::max(current.second, pieces[p].second);
                } else {
                    emit(current);
                    current = pieces[p];
                }
            }
            emit(current);
        }
        for (const auto& [id, interval] : others.entries)
            traces[id].push_back(Middle{k, (interval.first + interval.second) / 2});
    }
    // Frame marks were appended station by station above, and traces follow here. A trace joins
    // only middles at consecutive laid stations, so a station where the part does not touch breaks
    // it.
    for (const auto& [id, middles] : traces.entries)
        for (std::size_t m = 0; m + 1 < middles.size(); ++m)
            if (middles[m + 1].k == middles[m].k + 1)
                expansion.marks.push_back(ExpansionLine{position[middles[m].k], middles[m].girth,
                                                        position[middles[m + 1].k], middles[m + 1].girth,
                                                        id});
    return expansion;
}

std::optional<double> ShellExpansion::alongOf(double positionMm) const {
    // Beyond the slack there is no answer. Within the slack, the clamp below maps the position
    // onto the end station.
    if (stationsMm.empty() || positionMm < stationsMm.front() - kAlongSlackMm ||
        positionMm > stationsMm.back() + kAlongSlackMm)
        return std::nullopt;
    if (stationsMm.size() == 1) return laidMm.front();
    std::size_t i = 0;
    while (i + 2 < stationsMm.size() && stationsMm[i + 1] < positionMm) ++i;
    const double span = stationsMm[i + 1] - stationsMm[i];
    // Two laid stations at the same atMm give a span of 0, so t is 0 and the lower station's
    // position is returned.
    const double t = span == 0 ? 0.0 : std::clamp((positionMm - stationsMm[i]) / span, 0.0, 1.0);
    return laidMm[i] + t * (laidMm[i + 1] - laidMm[i]);
}

}  // namespace qv
