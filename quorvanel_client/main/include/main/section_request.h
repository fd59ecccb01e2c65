#pragma once

// The rules the viewer's section-drawing request applies before it asks the viewport: which parts
// to look for farther out (the parts attached to the plates lying in the plane, and the flanges of
// the cut parts), how wide the sight-line bands are, and the drawing's title. Pure functions over a
// list of part boxes, so they run without a viewer. World millimetres throughout.

#include <section/section_cut.h>
#include <section_drawing/line_arrays.h>
#include <viewport/viewport_types.h>

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

// One part with a mesh and a box: its scene id and its box in world millimetres.
struct PartBox {
    qint64 id = 0;  // a scene id
    std::array<double, 3> min{};
    std::array<double, 3> max{};

    bool operator==(const PartBox&) const = default;
};

// Whether two boxes touch: they overlap or lie less than 3 mm apart on every axis.
bool boxesTouch(const PartBox& a, const PartBox& b);

// The parts attached to the plates lying in an untilted plane on `axis` at `positionMm`, looked for
// among the shown parts (`shownIds` ascending) within 3000 mm of the plane, in the order of `boxes`.
// `depthMm`: 1 mm past the farthest face of an in-plane plate (0 without one); `extraMm`: how far
// from the plane the taken parts reach (at least depthMm, at most 3000 mm).
struct AttachedParts {
    std::vector<qint64> ids;
    double depthMm = 0;
    double extraMm = 0;

    bool operator==(const AttachedParts&) const = default;
};
AttachedParts attachedParts(const std::vector<PartBox>& boxes, const std::vector<qint64>& shownIds, int axis,
                            double positionMm);

// The flanges of the parts cut by an untilted plane on `axis` at `positionMm`: thin parts lying flat
// beside the plane on its lower side, joined to a cut part's edge. In the order of `boxes`.
std::vector<qint64> flangeParts(const std::vector<PartBox>& boxes, int axis, double positionMm);

// What the request asks the viewport for around a cut.
struct SectionPlan {
    std::vector<qint64> listed;  // parts looked for farther out, each once, in order
    double depthMm = 0;          // view depth; sight lines only when > 0
    double extraMm = 0;          // how far the attached parts reach
    double reachMm = 0;          // how far from the plane the listed parts are looked for
    bool attached = false;       // the request was in the attached mode (negative depth)

    bool sight() const { return depthMm > 0; }
    // The sight query's band widths in metres: beyond the plane and toward the viewer for the listed
    // parts, then the same two for all other parts. Toward the viewer is 0 with `farOnly`.
    std::array<double, 4> bandsM(bool farOnly) const;

    bool operator==(const SectionPlan&) const = default;
};
// The plan of a request with depth `depthMm` (negative: the attached mode) over the parts' boxes.
SectionPlan planSection(const SectionCut& cut, double depthMm, const std::vector<PartBox>& boxes,
                        const std::vector<qint64>& shownIds);

// An angle as the title writes it: rounded to one decimal, whole values without decimals, else one
// decimal with a comma ("12,5").
QString degreesText(double degrees);
// "Kesit çizimi · [plane label · ]X = 0.250 m[ · eğik 12,5° / 0°]"; the oblique part for a turned or
// tilted cut.
QString sectionTitle(const SectionCut& cut, const std::optional<QString>& planeLabel);

// One line reply of the viewport as the drawing takes it: segments without a part (id 0 or below)
// dropped, ids and colour words kept bit for bit (the flag bits of sight replies included).
SharedLineArrays toLineArrays(const SectionLines& lines);
// The segments a reply stands for: its total, never below what it delivered.
std::int64_t replyTotal(const SectionLines& lines);

}  // namespace qv
