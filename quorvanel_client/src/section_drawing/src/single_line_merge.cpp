#include "single_line_merge.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace qv::detail {
namespace {

// Lines this short have no direction.
constexpr double kShortestMm = 1e-6;
// Two unit directions whose cross product is at most this (about 1.7°) are parallel.
constexpr double kParallel = 0.03;
// Faces of one member lie at most this far apart (thicker members stay two lines).
constexpr double kFaceGapMm = 45.0;
// A face must overlap the other over this share of its own length.
constexpr double kOverlapShare = 0.6;
// Faces closer than this are one line without a thickness worth showing.
constexpr double kThinMm = 2.0;
// The better face by the thickness rule is kept only when at least this share of the other's length.
constexpr double kReplaceShare = 0.8;
// Caps between two faces: at most this long, nearly perpendicular, ending at a dropped face.
constexpr double kCapLongestMm = 45.0;
constexpr double kCapAlongShare = 0.3;
constexpr double kCapEndMm = 2.0;

struct Geometry {
    double length, dx, dy, mx, my;
};

Geometry geometryOf(const DrawingLine& line)
{
    const double length = line.length();
    return {length, (line.x2 - line.x1) / length, (line.y2 - line.y1) / length, (line.x1 + line.x2) / 2,
            (line.y1 + line.y2) / 2};
}

// Signed offset of (x, y) from the line through `line` with direction g: positive on its left.
double offsetFrom(const DrawingLine& line, const Geometry& g, double x, double y)
{
    return g.dx * (y - line.y1) - g.dy * (x - line.x1);
}

bool matches(const DrawingLine& l, const Geometry& gl, const DrawingLine& c, const Geometry& gc)
{
    if (std::abs(gl.dx * gc.dy - gl.dy * gc.dx) > kParallel)
        return false;
    if (std::abs(offsetFrom(c, gc, gl.mx, gl.my)) > kFaceGapMm)
        return false;
    const double t1 = std::clamp((l.x1 - c.x1) * gc.dx + (l.y1 - c.y1) * gc.dy, 0.0, gc.length);
    const double t2 = std::clamp((l.x2 - c.x1) * gc.dx + (l.y2 - c.y1) * gc.dy, 0.0, gc.length);
    return std::abs(t2 - t1) >= kOverlapShare * gl.length;
}

struct Kept {
    DrawingLine line;
    Geometry geometry;
    bool hasOffset = false;
    double offset = 0;
};

bool endsMeet(const DrawingLine& a, const DrawingLine& b)
{
    const double ax[2] = {a.x1, a.x2}, ay[2] = {a.y1, a.y2};
    const double bx[2] = {b.x1, b.x2}, by[2] = {b.y1, b.y2};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            if (std::abs(ax[i] - bx[j]) <= kCapEndMm && std::abs(ay[i] - by[j]) <= kCapEndMm)
                return true;
    return false;
}

void mergePart(std::vector<DrawingLine>& out, const std::vector<const DrawingLine*>& lines,
               const std::vector<const DrawingLine*>& partners, const TowardRule& toward)
{
    std::vector<const DrawingLine*> sorted = lines;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const DrawingLine* a, const DrawingLine* b) { return a->length() > b->length(); });
    std::vector<Geometry> partnerGeometry;
    partnerGeometry.reserve(partners.size());
    for (const DrawingLine* p : partners)
        partnerGeometry.push_back(geometryOf(*p));

    std::vector<Kept> kept;
    std::vector<DrawingLine> dropped;
    for (const DrawingLine* lp : sorted) {
        const DrawingLine& l = *lp;
        if (!(l.length() > kShortestMm))
            continue;
        const Geometry gl = geometryOf(l);

        const DrawingLine* c = nullptr;
        const Geometry* gc = nullptr;
        Kept* keptMatch = nullptr;
        for (std::size_t i = 0; i < partners.size() && !c; ++i) {
            if (matches(l, gl, *partners[i], partnerGeometry[i])) {
                c = partners[i];
                gc = &partnerGeometry[i];
            }
        }
        for (std::size_t i = 0; i < kept.size() && !c; ++i) {
            if (matches(l, gl, kept[i].line, kept[i].geometry)) {
                keptMatch = &kept[i];
                c = &keptMatch->line;
                gc = &keptMatch->geometry;
            }
        }
        if (!c) {
            kept.push_back({l, gl});
            continue;
        }

        const double s = offsetFrom(*c, *gc, gl.mx, gl.my);
        double answer = 0;
        if (std::abs(s) >= kThinMm && toward) {
            const double side = s > 0 ? 1.0 : -1.0;
            answer = toward(gc->mx, gc->my, -gc->dy * side, gc->dx * side);
        }
        if (answer < 0 && gl.length >= kReplaceShare * gc->length && keptMatch) {
            // The new face is the one the material hangs from: it takes the old face's place.
            const double cx = gc->mx, cy = gc->my;
            dropped.push_back(keptMatch->line);
            *keptMatch = {l, gl, true, offsetFrom(l, gl, cx, cy)};
        } else {
            dropped.push_back(l);
            if (keptMatch && std::abs(s) >= kThinMm && std::abs(s) > (keptMatch->hasOffset ? std::abs(keptMatch->offset) : 0.0)) {
                keptMatch->hasOffset = true;
                keptMatch->offset = s;
            }
        }
    }

    for (const Kept& k : kept) {
        bool cap = false;
        if (!dropped.empty() && k.geometry.length <= kCapLongestMm) {
            for (const DrawingLine& d : dropped) {
                const double along = std::abs((d.x2 - d.x1) * k.geometry.dx + (d.y2 - d.y1) * k.geometry.dy);
                if (along <= kCapAlongShare * d.length() && endsMeet(k.line, d)) {
                    cap = true;
                    break;
                }
            }
        }
        if (cap)
            continue;
        DrawingLine line = k.line;
        if (k.hasOffset)
            line.thickness = k.offset;
        out.push_back(line);
    }
}

} // namespace

std::vector<DrawingLine> singleLines(const std::vector<DrawingLine>& lines, const std::vector<DrawingLine>* over,
                                     const TowardRule& toward)
{
    std::unordered_map<PartId, std::size_t> groupOf;
    std::vector<std::vector<const DrawingLine*>> groups;
    for (const DrawingLine& line : lines) {
        const auto [it, added] = groupOf.try_emplace(line.id, groups.size());
        if (added)
            groups.emplace_back();
        groups[it->second].push_back(&line);
    }
    std::vector<std::vector<const DrawingLine*>> partners(groups.size());
    if (over) {
        for (const DrawingLine& line : *over) {
            const auto it = groupOf.find(line.id);
            if (it != groupOf.end() && line.length() > kShortestMm)
                partners[it->second].push_back(&line);
        }
    }

    std::vector<DrawingLine> out;
    out.reserve(lines.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& group = groups[g];
        const bool process = (group.size() >= 2 || !partners[g].empty()) &&
                             group.size() + partners[g].size() <= kMergeLinesPerPart;
        if (process) {
            mergePart(out, group, partners[g], toward);
        } else {
            for (const DrawingLine* line : group)
                out.push_back(*line);
        }
    }
    return out;
}

} // namespace qv::detail
