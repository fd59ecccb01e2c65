/*
 * Builds the floor grid for a model box by taking the first spacing in a fixed table that keeps
 * the grid to about 80 lines across, padding the box and snapping its corners outwards to that
 * spacing, and setting the plane a little below the box. `spec` turns the grid into metres and
 * line indices for the viewport, and `apply` sends that. `key` gives exact text for telling grids
 * apart, and `labels` places the four ship-side words just past the grid's edges for a bow
 * direction.
 */
#include "floor_grid/floor_grid.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qv {

namespace {

// One row of the spacing table: the line spacing in millimetres and how many spacings make one
// major cell.
struct StepRow {
    double step;
    int majorEvery;
};

// Searched in order: the first spacing that keeps the grid at about 80 lines or fewer across.
constexpr std::array<StepRow, 5> kSteps{{{100, 5}, {500, 2}, {1000, 5}, {5000, 2}, {10000, 5}}};

// The shortest text that reads back as the same double, so two different grids never share a key.
QString shortest(double value) {
    std::array<char, 32> buffer{};
    // The length comes from result.ptr because to_chars writes no terminating zero.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), int(result.ptr - buffer.data()));
}

bool finite(const Vec3d& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// A point on the grid's plane, `offset` past the edge that `axis` points to, centred along the
// other axis; for plusX it is (max x + offset, middle y).
Vec3d pointOf(BowAxis axis, const FloorGrid& grid, double offset) {
    const double cx = (grid.min[0] + grid.max[0]) / 2;
    const double cy = (grid.min[1] + grid.max[1]) / 2;
    switch (axis) {
        case BowAxis::plusX:
            return {grid.max[0] + offset, cy, grid.z};
        case BowAxis::plusY:
            return {cx, grid.max[1] + offset, grid.z};
        case BowAxis::minusX:
            return {grid.min[0] - offset, cy, grid.z};
        case BowAxis::minusY:
            return {cx, grid.min[1] - offset, grid.z};
    }
    // Reached only by a value outside the four enumerators; it gives the grid's centre.
    return {cx, cy, grid.z};
}

}  // namespace

std::optional<FloorGrid> FloorGrid::around(const Vec3d& lo, const Vec3d& hi) {
    // Non-finite bounds would turn every corner into NaN, which the viewport refuses.
    if (!finite(lo) || !finite(hi)) return std::nullopt;
    // Only the wider of the two floor spans picks the spacing; the box height plays no part.
    const double extent = std::max(hi[0] - lo[0], hi[1] - lo[1]);
    // Starts at the last row, so an extent too large for every row still gets the 10000 mm
    // spacing.
    StepRow row = kSteps.back();
    for (const StepRow& candidate : kSteps) {
        // Example: an extent of 61538 gives 1.3 * 61538 / 1000 = 79.9994 and keeps the 1000 mm
        // step, while 61539 gives 80.0007 and moves on to 5000 mm.
        if (1.3 * extent / candidate.step <= 80) {
            row = candidate;
            break;
        }
    }
    FloorGrid grid;
    grid.step = row.step;
    grid.majorEvery = row.majorEvery;
    // Example for a 20000 by 5000 box: the step is 500 and the margin is max(1600, 1000) = 1600,
    // so min x is floor(-1600 / 500) * 500 = -2000 and max x is ceil(21600 / 500) * 500 = 22000.
    const double margin = std::max(0.08 * extent, 2 * row.step);
    grid.min = {std::floor((lo[0] - margin) / row.step) * row.step,
                std::floor((lo[1] - margin) / row.step) * row.step};
    grid.max = {std::ceil((hi[0] + margin) / row.step) * row.step,
                std::ceil((hi[1] + margin) / row.step) * row.step};
    // The plane drops 1% of the box height, but never less than 20 mm or more than 300 mm; a 50 m
    // tall box drops 300. The height is not snapped to the step.
    grid.z = lo[2] - std::clamp(0.01 * (hi[2] - lo[2]), 20.0, 300.0);
    // Example: a 20000 mm extent gives 8 mm; the width is held between 4 and 40 mm.
    grid.width = std::clamp(extent / 2500, 4.0, 40.0);
    // Finite bounds near the ends of the double range can still overflow here.
    for (double v : {grid.min[0], grid.min[1], grid.max[0], grid.max[1], grid.z, grid.width})
        if (!std::isfinite(v)) return std::nullopt;
    return grid;
}

FloorGrid FloorGrid::readableAt(double pxPerMm, double minPx) const {
    FloorGrid readable = *this;
    // A NaN fails both comparisons, so it keeps the width along with zero, negative and infinite
    // scales.
    if (!(pxPerMm > 0) || !std::isfinite(pxPerMm) || !(minPx > 0)) return readable;
    const double wanted = std::min(minPx / pxPerMm, step * kMaxLineShareOfStep);
    // Takes the larger width, so lines are only ever widened.
    if (std::isfinite(wanted)) readable.width = std::max(width, wanted);
    return readable;
}

GridSpec FloorGrid::spec(const ModelScene& scene) const {
    const Vec3d low = scene.toScene({min[0], min[1], z});
    const Vec3d high = scene.toScene({max[0], max[1], z});
    GridSpec spec;
    spec.minX = low[0];
    spec.minY = low[1];
    spec.maxX = high[0];
    spec.maxY = high[1];
    spec.z = low[2];
    // Millimetres to metres; the widths below are converted the same way.
    spec.step = step / 1000;
    spec.majorEvery = majorEvery;
    // Example: min x = -2000 with a 500 mm step gives index -4, counted from the model origin.
    spec.firstXIndex = std::int64_t(std::llround(min[0] / step));
    spec.firstYIndex = std::int64_t(std::llround(min[1] / step));
    spec.minorWidth = width / 1000;
    spec.majorWidth = 2.2 * width / 1000;
    return spec;
}

QCoro::Task<std::int64_t> FloorGrid::apply(QuorVanelViewportController& controller,
                                           const ModelScene& scene) const {
    GridSpec grid = spec(scene);
    co_return co_await controller.setGrid(grid);
}

QString FloorGrid::key() const {
    // The width is left out, so a grid widened by readableAt keeps its key.
    return QStringList{shortest(min[0]), shortest(min[1]), shortest(max[0]),           shortest(max[1]),
                       shortest(z),      shortest(step),   QString::number(majorEvery)}
        .join(QLatin1Char(' '));
}

QString FloorGrid::scaleLabel() const {
    const double cell = step * majorEvery;
    // Example: a cell of 500 x 2 = 1000 mm reads "1 m", and 100 x 5 = 500 mm reads "500 mm".
    if (cell / 1000 >= 1) return QString::number(cell / 1000, 'f', 0) + QStringLiteral(" m");
    return QString::number(cell, 'f', 0) + QStringLiteral(" mm");
}

std::vector<FloorGridLabel> FloorGrid::labels(std::optional<BowAxis> bow) const {
    if (!bow) return {};
    // Example: a 24000 by 9000 grid gives 0.012 * 33000 = 396 mm, which is raised to its 500 mm
    // step.
    const double offset = std::max(step, 0.012 * ((max[0] - min[0]) + (max[1] - min[1])));
    // The stern word goes opposite the bow and the port word opposite the starboard side.
    const BowAxis side = starboard(*bow);
    return {
        {QStringLiteral("BAŞ"), pointOf(*bow, *this, offset), true},
        {QStringLiteral("KIÇ"), pointOf(opposite(*bow), *this, offset), false},
        {QStringLiteral("SANCAK"), pointOf(side, *this, offset), false},
        {QStringLiteral("İSKELE"), pointOf(opposite(side), *this, offset), false},
    };
}

}  // namespace qv
