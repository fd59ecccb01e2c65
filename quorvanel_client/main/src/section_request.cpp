#include "main/section_request.h"

#include <l10n/number_text.h>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// How far from the plane parts are looked for.
constexpr double kNearMm = 3000;
// A plate lying in the plane spans it within this much and is at most kPlateMm thick.
constexpr double kInPlaneMm = 0.5;
constexpr double kPlateMm = 60;
// A part crossing the plane by more than this on both sides belongs to the section, not beside it.
constexpr double kCrossingMm = 2;
// Attached parts up to this long across the plane are near parts others may hang on.
constexpr double kNearPartMm = 1000;
// A part hanging on a near part is taken unless it is longer than kNearPartMm and not flat: its
// thinnest extent above kPlateMm or its middle one above kFlatMiddleMm.
constexpr double kFlatMiddleMm = 450;
// Gap up to which two boxes still touch.
constexpr double kTouchMm = 3;
// A cut part lies within this of the plane.
constexpr double kCutMm = 40;

double extent(const PartBox& box, int axis) {
    return box.max[axis] - box.min[axis];
}

bool reaches(const PartBox& box, int axis, double p, double within) {
    return box.min[axis] - within <= p && p <= box.max[axis] + within;
}

// The distance of the box's farther face from the plane.
double fartherFace(const PartBox& box, int axis, double p) {
    return std::max(p - box.min[axis], box.max[axis] - p);
}

bool shown(const std::vector<qint64>& shownIds, qint64 id) {
    return std::binary_search(shownIds.begin(), shownIds.end(), id);
}

}  // namespace

bool boxesTouch(const PartBox& a, const PartBox& b) {
    for (int i = 0; i < 3; ++i)
        if (a.min[i] - b.max[i] > kTouchMm || b.min[i] - a.max[i] > kTouchMm) return false;
    return true;
}

AttachedParts attachedParts(const std::vector<PartBox>& boxes, const std::vector<qint64>& shownIds, int axis,
                            double p) {
    const int k = std::clamp(axis, 0, 2);
    std::vector<const PartBox*> plates;
    std::vector<const PartBox*> others;
    for (const PartBox& box : boxes) {
        if (!reaches(box, k, p, kNearMm) || !shown(shownIds, box.id)) continue;
        if (reaches(box, k, p, kInPlaneMm) && extent(box, k) <= kPlateMm)
            plates.push_back(&box);
        else
            others.push_back(&box);
    }
    AttachedParts result;
    if (plates.empty()) return result;
    double depth = 0;
    for (const PartBox* plate : plates) depth = std::max(depth, fartherFace(*plate, k, p));
    result.depthMm = 1 + depth;

    double reach = result.depthMm;
    const auto take = [&](const PartBox& box) {
        result.ids.push_back(box.id);
        reach = std::max(reach, fartherFace(box, k, p));
    };
    std::vector<const PartBox*> nearParts;
    std::vector<const PartBox*> waiting;
    for (const PartBox* box : others) {
        if (box->min[k] < p - kCrossingMm && box->max[k] > p + kCrossingMm) continue;
        const bool onPlate = std::any_of(plates.begin(), plates.end(),
                                         [&](const PartBox* plate) { return boxesTouch(*box, *plate); });
        if (!onPlate) {
            waiting.push_back(box);
            continue;
        }
        take(*box);
        if (extent(*box, k) <= kNearPartMm) nearParts.push_back(box);
    }
    for (const PartBox* box : waiting) {
        std::array<double, 3> sizes{extent(*box, 0), extent(*box, 1), extent(*box, 2)};
        std::sort(sizes.begin(), sizes.end());
        const bool flat = sizes[0] <= kPlateMm && sizes[1] <= kFlatMiddleMm;
        if (!flat && sizes[2] > kNearPartMm) continue;
        if (std::any_of(nearParts.begin(), nearParts.end(),
                        [&](const PartBox* near) { return boxesTouch(*box, *near); }))
            take(*box);
    }
    result.extraMm = std::min(reach, kNearMm);
    return result;
}

std::vector<qint64> flangeParts(const std::vector<PartBox>& boxes, int axis, double p) {
    const int k = std::clamp(axis, 0, 2);
    // The two other axes, ascending.
    const int u = k == 0 ? 1 : 0;
    const int w = k == 2 ? 1 : 2;
    std::vector<const PartBox*> cut;
    std::vector<const PartBox*> candidates;
    for (const PartBox& box : boxes) {
        if (!reaches(box, k, p, kNearMm)) continue;
        if (reaches(box, k, p, kCutMm)) {
            cut.push_back(&box);
            continue;
        }
        const double t = extent(box, k);
        const double smaller = std::min(extent(box, u), extent(box, w));
        if ((box.min[k] + box.max[k]) / 2 <= p && t <= kPlateMm && smaller >= 2.5 * t &&
            smaller <= kFlatMiddleMm)
            candidates.push_back(&box);
    }
    std::vector<qint64> flanges;
    for (const PartBox* flange : candidates) {
        const double t = extent(*flange, k);
        const double middle = (flange->min[k] + flange->max[k]) / 2;
        const int longer = extent(*flange, u) >= extent(*flange, w) ? u : w;
        const double length = extent(*flange, longer);
        const bool joined = std::any_of(cut.begin(), cut.end(), [&](const PartBox* part) {
            if (!boxesTouch(*flange, *part)) return false;
            if (std::abs(part->min[k] - middle) > t / 2 + 15) return false;
            const double overlap = std::min(flange->max[longer], part->max[longer]) -
                                   std::max(flange->min[longer], part->min[longer]);
            return overlap >= length / 2;
        });
        if (joined) flanges.push_back(flange->id);
    }
    return flanges;
}

std::array<double, 4> SectionPlan::bandsM(bool farOnly) const {
    // Toward the viewer the listed parts are asked for as far as the attached parts reach. Depth and
    // reach are both millimetres: the wider of the two, in metres.
    const double beyondListed = (listed.empty() ? depthMm : reachMm) / 1000;
    const double towardListed = farOnly ? 0 : std::max(depthMm, extraMm) / 1000;
    const double beyondOthers = depthMm / 1000;
    const double towardOthers = farOnly ? 0 : depthMm / 1000;
    return {beyondListed, towardListed, beyondOthers, towardOthers};
}

SectionPlan planSection(const SectionCut& cut, double depthMm, const std::vector<PartBox>& boxes,
                        const std::vector<qint64>& shownIds) {
    const bool tilted = cut.oblique();
    SectionPlan plan;
    plan.attached = depthMm < 0;
    if (plan.attached) {
        if (!tilted) {
            AttachedParts parts = attachedParts(boxes, shownIds, cut.axis(), cut.positionMm());
            plan.listed = std::move(parts.ids);
            plan.depthMm = parts.depthMm;
            plan.extraMm = parts.extraMm;
        }
    } else {
        plan.depthMm = depthMm;
    }
    plan.reachMm = tilted ? plan.depthMm : std::max(plan.depthMm, kNearMm);
    if (plan.depthMm > 0 && plan.depthMm < plan.reachMm) {
        for (qint64 id : flangeParts(boxes, cut.axis(), cut.positionMm()))
            if (std::find(plan.listed.begin(), plan.listed.end(), id) == plan.listed.end())
                plan.listed.push_back(id);
    }
    return plan;
}

QString degreesText(double degrees) {
    // The section card writes the same cut's angles by the same rule.
    return oneDecimalText(degrees);
}

QString sectionTitle(const SectionCut& cut, const std::optional<QString>& planeLabel) {
    static const char* const kAxes[] = {"X", "Y", "Z"};
    QString title = QStringLiteral("Kesit çizimi · ");
    if (planeLabel) title += *planeLabel + QStringLiteral(" · ");
    title += QLatin1String(kAxes[cut.axis()]) + QStringLiteral(" = ") +
             QString::number(cut.positionMm() / 1000, 'f', 3) + QStringLiteral(" m");
    if (cut.oblique())
        title += QStringLiteral(" · eğik ") + degreesText(cut.turnDeg()) + QStringLiteral("° / ") +
                 degreesText(cut.tiltDeg()) + QStringLiteral("°");
    return title;
}

SharedLineArrays toLineArrays(const SectionLines& lines) {
    auto arrays = std::make_shared<LineArrays>();
    const std::size_t count = std::min({lines.ids.size(), lines.colors.size(), lines.segments.size() / 6});
    arrays->ids.reserve(count);
    arrays->colors.reserve(count);
    arrays->segments.reserve(count * 6);
    for (std::size_t i = 0; i < count; ++i) {
        if (lines.ids[i] <= 0) continue;
        arrays->ids.push_back(static_cast<PartId>(lines.ids[i]));
        arrays->colors.push_back(static_cast<std::uint32_t>(lines.colors[i]));
        const auto first = lines.segments.begin() + static_cast<std::ptrdiff_t>(6 * i);
        arrays->segments.insert(arrays->segments.end(), first, first + 6);
    }
    return arrays;
}

std::int64_t replyTotal(const SectionLines& lines) {
    return std::max<std::int64_t>(lines.total, static_cast<std::int64_t>(lines.ids.size()));
}

}  // namespace qv
