#pragma once

// The working steps of the shell expansion, private to this library (its white-box tests include
// this header). Points are compared by exact equality of both coordinates: segment ends that the
// viewport gives for the same mesh vertex are bit-identical, so no tolerance is needed and none is
// applied.

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "shell_expansion/shell_expansion.h"

namespace qv::detail {

struct UV {
    double u = 0;
    double v = 0;
    bool operator==(const UV&) const = default;
};

// One oriented polyline of one plate at one station.
struct _Path {
    std::int64_t id = 0;
    std::vector<UV> points;
};

// Plates joined end to end around one station's section, with the arc length at every point.
struct _Chain {
    struct Span {
        std::int64_t id = 0;
        double fromMm = 0;  // chain length before the path was appended
        double toMm = 0;    // and after
    };
    std::vector<UV> points;
    std::vector<double> lengths;  // arc length from the first point, one per point
    std::vector<Span> spans;
    double offsetMm = 0;  // set by the build

    double length() const { return lengths.empty() ? 0 : lengths.back(); }
    // Appends a path; its first point is joined straight to the chain's end, a point at distance
    // exactly 0 from the last one is skipped.
    void add(const _Path& path);
    // The point at arc length g and the unit tangent there ((0, 1) on a zero-length segment or a
    // chain of one point). The chain must not be empty.
    std::pair<UV, UV> at(double g) const;
};

// A laid station: its chains and the box of all their points.
struct _Laid {
    const ExpansionStation* station = nullptr;
    std::vector<_Chain> chains;
    double minU, minV, maxU, maxV;

    double atMm() const { return station->atMm; }
    // The chain (index) and arc length nearest to (u, v) within 25 mm, or none. Among equally near
    // segments the last in chain and segment order wins.
    std::optional<std::pair<int, double>> girthAt(double u, double v) const;

    // A grid over the chains' segments, so that girthAt() scans only the segments near a point: the
    // inner structure of a section lies inside the plates' box, where the box test rejects nothing.
    // Optional: without it girthAt() scans every segment, with the same answers.
    void index();

private:
    struct Grid {
        double cellMm = 0;
        int columns = 0, rows = 0;
        std::vector<std::pair<int, int>> segments;  // (chain, segment) in chain and segment order
        std::vector<std::vector<int>> cells;        // per cell: indexes into segments, ascending
    };
    std::optional<Grid> grid_;
    bool consider(int chain, std::size_t j, double u, double v, double& best,
                  std::optional<std::pair<int, double>>& found) const;
};

// The polylines of one part's segments (`indices` into the u0, v0, u1, v1 array): chained through
// exactly equal end points, starting at free ends; a closed loop ends with its first point again.
std::vector<std::vector<UV>> _polylines(const std::vector<double>& segments, const std::vector<int>& indices);

// The face of a closed plate outline nearer to `inside`, from the outline's end at the first of its
// two farthest-apart points; an open polyline or one of fewer than 4 points is returned unchanged.
std::vector<UV> _mouldSide(const std::vector<UV>& points, UV inside);

// The chains of one station, or none when no plate path remains. Segments must be finite.
std::optional<_Laid> _lay(const ExpansionStation& station, const std::set<std::int64_t>& plateIds,
                          UV referencePoint, double centreU);

}  // namespace qv::detail
