#pragma once

#include <ship_reference/ship_reference.h>

#include <optional>
#include <vector>

namespace qv::detail {

// The frame positions of a list of zones in closed form. Frame n's offset from frame 0 (the sum of
// the spacings of the frames between them) is linear inside a zone, so it is kept once per zone start
// and everything else is one multiplication: cost O(zones), whatever the frame number.
//
// The zones are sorted by `from` (stable) and of zones sharing a `from` the later one is kept, so that
// the later zone wins for every frame, below the first zone included. Offsets are accumulated zone by
// zone outward from the zone that holds frame 0, in the same order a frame-by-frame sum would add them.
class FrameTable {
public:
    explicit FrameTable(const std::vector<FrameZone>& zones);

    // False when there is no zone or a spacing is not a finite number > 0: then there are no frames.
    bool valid() const { return valid_; }
    double spacingAt(int n) const;
    double offsetOf(int n) const;
    // The frame at or before the distance `c` from frame 0 in the frame-number direction, with the
    // remainder (>= 0); a distance up to 1e-6 mm before a frame counts as on it. None for a distance
    // that is not finite or lies beyond frame number +-limit.
    std::optional<FrameAt> frameAt(double c, int limit) const;

private:
    struct Zone {
        long long from;
        double spacingMm;
        double offsetMm;  // offset of frame `from`
    };
    // Index of the zone whose spacing holds for frame n (the first zone below every `from`).
    std::size_t zoneOf(long long n) const;
    double offsetAt(long long n) const;

    std::vector<Zone> zones_;
    bool valid_ = false;
};

}  // namespace qv::detail
