#include "frame_table.h"

#include <algorithm>
#include <cmath>

namespace qv::detail {
namespace {

// A position this close before a frame counts as on it: absorbs the rounding of positions computed
// from frame numbers (a frame's own position must give that frame with remainder 0).
constexpr double kOnFrameMm = 1e-6;

}  // namespace

FrameTable::FrameTable(const std::vector<FrameZone>& zones) {
    if (zones.empty()) {
        return;
    }
    const auto byFrom = [](const FrameZone& a, const FrameZone& b) { return a.from < b.from; };
    // Stored and entered zones come sorted; only a hand-made list needs its sorted copy.
    std::vector<FrameZone> sortedCopy;
    if (!std::is_sorted(zones.begin(), zones.end(), byFrom)) {
        sortedCopy = zones;
        std::stable_sort(sortedCopy.begin(), sortedCopy.end(), byFrom);
    }
    const std::vector<FrameZone>& sorted = sortedCopy.empty() ? zones : sortedCopy;
    zones_.reserve(sorted.size());
    for (const FrameZone& zone : sorted) {
        if (!std::isfinite(zone.spacingMm) || !(zone.spacingMm > 0.0)) {
            zones_.clear();
            return;
        }
        if (!zones_.empty() && zones_.back().from == zone.from) {
            zones_.back().spacingMm = zone.spacingMm;  // the later zone of one `from` wins
        } else {
            zones_.push_back(Zone{zone.from, zone.spacingMm, 0.0});
        }
    }

    // Offsets of the zone starts, outward from the zone that holds frame 0 (offset 0 there).
    const std::size_t home = zoneOf(0);
    zones_[home].offsetMm = zones_[home].spacingMm * static_cast<double>(zones_[home].from);
    for (std::size_t k = home + 1; k < zones_.size(); ++k) {
        const Zone& below = zones_[k - 1];
        zones_[k].offsetMm =
            below.offsetMm + below.spacingMm * static_cast<double>(zones_[k].from - below.from);
    }
    for (std::size_t k = home; k-- > 0;) {
        const Zone& above = zones_[k + 1];
        zones_[k].offsetMm =
            above.offsetMm - zones_[k].spacingMm * static_cast<double>(above.from - zones_[k].from);
    }
    valid_ = true;
}

std::size_t FrameTable::zoneOf(long long n) const {
    // The last zone starting at or before n; frames below the first zone use the first zone.
    const auto after = std::upper_bound(zones_.begin(), zones_.end(), n,
                                        [](long long value, const Zone& z) { return value < z.from; });
    return after == zones_.begin() ? 0 : static_cast<std::size_t>(after - zones_.begin()) - 1;
}

double FrameTable::offsetAt(long long n) const {
    const Zone& zone = zones_[zoneOf(n)];
    return zone.offsetMm + zone.spacingMm * static_cast<double>(n - zone.from);
}

double FrameTable::spacingAt(int n) const {
    return valid_ ? zones_[zoneOf(n)].spacingMm : std::nan("");
}

double FrameTable::offsetOf(int n) const {
    return valid_ ? offsetAt(n) : std::nan("");
}

std::optional<FrameAt> FrameTable::frameAt(double c, int limit) const {
    if (!valid_ || !std::isfinite(c)) {
        return std::nullopt;
    }
    const double target = c + kOnFrameMm;
    // The zone whose start lies at or before the target (offsets rise with the frame number).
    const auto after = std::upper_bound(zones_.begin(), zones_.end(), target,
                                        [](double value, const Zone& z) { return value < z.offsetMm; });
    const Zone& zone = after == zones_.begin() ? zones_.front() : *(after - 1);
    const double estimate =
        static_cast<double>(zone.from) + std::floor((target - zone.offsetMm) / zone.spacingMm);
    // Checked as a double before any conversion: a tiny spacing or a far position gives numbers far
    // outside int (or NaN).
    const double bound = static_cast<double>(limit) + 2.0;
    if (!(std::abs(estimate) <= bound)) {
        return std::nullopt;
    }
    // The estimate can be one frame off where the division rounds across a frame; settle it on the
    // exact rule: the largest n whose offset is at or before the target.
    long long n = static_cast<long long>(estimate);
    while (n > -limit - 2 && offsetAt(n) > target) {
        --n;
    }
    while (n < limit + 2 && offsetAt(n + 1) <= target) {
        ++n;
    }
    if (n < -limit || n > limit) {
        return std::nullopt;
    }
    const double remainder = c - offsetAt(n);
    return FrameAt{static_cast<int>(n), remainder < 0.0 ? 0.0 : remainder};
}

}  // namespace qv::detail
