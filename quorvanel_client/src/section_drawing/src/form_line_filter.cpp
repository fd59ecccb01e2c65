#include "form_line_filter.h"

#include "single_line_merge.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace qv::detail {
namespace {

// Shorter form edges are facet noise.
constexpr double kShortestFormMm = 100.0;
// A part line runs along a form edge when both ends lie this close to its line ...
constexpr double kAlongMm = 3.0;
// ... and it covers this share of the form edge.
constexpr double kAlongShare = 0.6;
// The part must reach at least this far from the form edge, or the edge is the part's own rim.
constexpr double kReachMm = 50.0;
// Lines this short have no direction.
constexpr double kShortestMm = 1e-6;

using PartLines = std::unordered_map<PartId, std::vector<const DrawingLine*>>;

bool wanted(const DrawingLine& form, const PartLines& byPart)
{
    const double length = form.length();
    if (!(length >= kShortestFormMm))
        return false;
    const auto it = byPart.find(form.id);
    if (it == byPart.end())
        return false;
    const double dx = (form.x2 - form.x1) / length;
    const double dy = (form.y2 - form.y1) / length;
    auto offset = [&](double x, double y) { return std::abs(dx * (y - form.y1) - dy * (x - form.x1)); };
    auto along = [&](double x, double y) { return std::clamp((x - form.x1) * dx + (y - form.y1) * dy, 0.0, length); };

    double reach = 0;
    for (const DrawingLine* line : it->second) {
        reach = std::max({reach, offset(line->x1, line->y1), offset(line->x2, line->y2)});
        if (!(line->length() > kShortestMm))
            continue;
        if (offset(line->x1, line->y1) <= kAlongMm && offset(line->x2, line->y2) <= kAlongMm &&
            std::abs(along(line->x2, line->y2) - along(line->x1, line->y1)) >= kAlongShare * length)
            return false;
    }
    return reach >= kReachMm;
}

std::vector<DrawingLine> wantedOf(const std::vector<DrawingLine>& forms, const PartLines& byPart)
{
    std::vector<DrawingLine> out;
    for (const DrawingLine& form : forms)
        if (wanted(form, byPart))
            out.push_back(form);
    return out;
}

} // namespace

std::vector<DrawingLine> formLines(const std::vector<DrawingLine>& seenForm, const std::vector<DrawingLine>& dashedForm,
                                   const std::vector<DrawingLine>& sightLines)
{
    if (seenForm.empty() && dashedForm.empty())
        return {};
    PartLines byPart;
    for (const DrawingLine& line : sightLines)
        byPart[line.id].push_back(&line);

    const std::vector<DrawingLine> seen = singleLines(wantedOf(seenForm, byPart));
    const std::vector<DrawingLine> dashed = singleLines(wantedOf(dashedForm, byPart), &seen);
    std::vector<DrawingLine> out;
    out.reserve(seen.size() + dashed.size());
    for (const auto* group : {&seen, &dashed}) {
        for (DrawingLine line : *group) {
            line.thickness = 0;
            out.push_back(line);
        }
    }
    return out;
}

} // namespace qv::detail
