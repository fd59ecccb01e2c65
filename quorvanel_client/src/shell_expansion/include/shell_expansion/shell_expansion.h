#pragma once

// The shell expansion: hull plates unfolded into a flat drawing. The input is a row of stations,
// planes square to the ship's length axis, each with the section segments of that plane; the output
// is lines in a flat plane whose horizontal coordinate runs along the plate surface in the ship's
// length direction and whose vertical coordinate is the girth (the distance along the plate surface
// around the section). Pure value code: no Qt, no I/O; safe on any thread, no shared state.
//
// Units: millimetres in doubles. A station's points are (u, v): u the world coordinate on the
// horizontal axis across the ship, v the world height. Port and starboard fold onto one side about
// the centre line u = centreU, so a plate and its mirror image land on the same girth positions.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace qv {

// One station plane with the section segments the viewport gave for it.
struct ExpansionStation {
    double atMm = 0;                // position on the station axis, world mm
    std::vector<double> segments;   // u0, v0, u1, v1 per segment
    std::vector<std::int32_t> ids;  // scene id of the part each segment cuts, one per segment
};

// One line of the expansion: start and end as (horizontal, girth), with its part's scene id.
struct ExpansionLine {
    double fromAlongMm = 0;
    double fromGirthMm = 0;
    double toAlongMm = 0;
    double toGirthMm = 0;
    std::int64_t id = 0;

    bool operator==(const ExpansionLine&) const = default;
};

class ShellExpansion {
public:
    // Lays the stations out. `referencePoint` (u, v): the inside point of a station that cuts nothing
    // but the plates; `plateIds`: the plates to unfold; `crossingIds`: short parts crossing the plates
    // (frames), drawn as marks square to the stations; every other part touching the plates is drawn
    // as a trace along them. None when no station has plate segments. Segments with a coordinate that
    // is not finite, and segments beyond the ids array, are left out.
    static std::optional<ShellExpansion> build(std::array<double, 2> referencePoint,
                                               const std::set<std::int64_t>& plateIds,
                                               std::vector<ExpansionStation> stations,
                                               const std::set<std::int64_t>& crossingIds, double centreU);

    // The horizontal expansion coordinate of a position on the station axis, interpolated between the
    // laid stations; none outside them (beyond a 1e-6 mm allowance).
    std::optional<double> alongOf(double positionMm) const;

    std::vector<double> stationsMm;       // atMm of every laid station, ascending
    std::vector<double> laidMm;           // horizontal coordinate of each laid station
    std::vector<ExpansionLine> outlines;  // plate outlines
    std::vector<ExpansionLine> marks;     // frame marks in station order, then longitudinal traces
    double girthMm = 0;                   // total girth
    int stationCount = 0;                 // laid stations
};

}  // namespace qv
