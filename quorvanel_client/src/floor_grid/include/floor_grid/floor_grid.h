#pragma once

#include <model_orientation/bow_axis.h>
#include <scene/model_scene.h>
#include <viewport/quorvanel_viewport_controller.h>

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace qv {

// One of the four ship-side words placed past an edge of the floor grid.
struct FloorGridLabel {
    QString text;     // "BAŞ", "KIÇ", "SANCAK" or "İSKELE" (Turkish; translated where painted)
    Vec3d pointMm{};  // on the grid's plane, in model millimetres
    bool bow = false;

    bool operator==(const FloorGridLabel&) const = default;
};

// The square-lined floor grid laid under the shown models, in model millimetres: its corners (on
// multiples of `step`), the height of its plane, the line spacing, how often a line is a heavier
// major line, and the width of a minor line (major lines are 2.2 times as wide). A plain value; any
// thread, except `apply`, which is UI thread.
struct FloorGrid {
    std::array<double, 2> min{};
    std::array<double, 2> max{};
    double z = 0;
    double step = 1;
    int majorEvery = 1;
    double width = 0;

    // The grid around the box lo..hi, or none when the box or the grid made from it holds a value
    // that is not a finite number (the viewport refuses such a grid).
    static std::optional<FloorGrid> around(const Vec3d& lo, const Vec3d& hi);

    // The narrowest minor line on screen, in pixels: one pixel still draws as an unbroken line
    // without anti-aliasing, and anything wider makes a near grid heavier than the model on it.
    static constexpr double kReadableLinePx = 1.0;
    // A minor line never takes more than this share of the spacing, so the cells stay open.
    static constexpr double kMaxLineShareOfStep = 0.1;

    // The same grid with its lines at least `minPx` pixels wide where `pxPerMm` pixels fall on one
    // millimetre at the grid's middle, so a large grid seen whole still reads as lines rather than
    // scattered pixels; never wider than kMaxLineShareOfStep of the spacing. Lines already wide
    // enough, and a scale that is not a positive number, keep the width.
    FloorGrid readableAt(double pxPerMm, double minPx = kReadableLinePx) const;

    // What `apply` sends: corners and height in scene metres, spacing and widths in metres, and the
    // indices of the first lines counted from the model origin, so major lines fall on multiples of
    // majorEvery * step in model coordinates.
    GridSpec spec(const ModelScene& scene) const;
    // Sends the grid; completes with the number of lines the viewport drew. 0 means the viewport
    // refused the grid and kept whatever it showed before.
    QCoro::Task<std::int64_t> apply(QuorVanelViewportController& controller, const ModelScene& scene) const;

    // Corners, height, step and major interval joined with single spaces, numbers in their shortest
    // exact form: equal keys mean equal grids.
    QString key() const;
    // The size of one major cell: "500 mm", "1 m", "10 m" ...
    QString scaleLabel() const;
    // Bow, stern, starboard and port words for a bow direction, in that order; empty without a bow.
    std::vector<FloorGridLabel> labels(std::optional<BowAxis> bow) const;

    bool operator==(const FloorGrid&) const = default;
};

}  // namespace qv
