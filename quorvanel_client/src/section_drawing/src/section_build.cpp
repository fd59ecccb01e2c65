// Building a section drawing from the viewport's line replies, and rebuilding it with another look.

#include "section_drawing/section_drawing.h"

#include "form_line_filter.h"
#include "hollow_parts.h"
#include "segment_chaining.h"
#include "sight_band_filters.h"
#include "single_line_merge.h"
#include "thickness_side.h"

#include <stdexcept>

namespace qv {
namespace {

// A null reply means the reply is absent and passes; only a present reply with mismatched array
// lengths throws.
void requireWellFormed(const SharedLineArrays& arrays, const char* what)
{
    if (arrays && !arrays->wellFormed())
        throw std::invalid_argument(std::string(what) + " arrays differ in length: need six coordinates, one id and one "
                                                        "colour word per segment");
}

void append(std::vector<DrawingLine>& to, const std::vector<DrawingLine>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

SectionDrawing SectionDrawing::build(SectionBuildArgs args)
{
    requireWellFormed(args.section, "section line");
    requireWellFormed(args.viewLines, "view line");
    requireWellFormed(args.sightLines, "sight line");
    // The arguments move into a shared immutable object before anything reads them, so `in` points
    // at the storage the drawing later keeps as inputs_ for rebuild().
    auto inputs = std::make_shared<const SectionBuildArgs>(std::move(args));
    const SectionBuildArgs& in = *inputs;

    const DrawingFrame frame = DrawingFrame::of(in.normal, in.bowAxis);
    // The offset is normal · pointMm, so a model point lies on the plane when its dot with the
    // normal equals it; for example, normal (1, 0, 0) and pointMm (2500, 0, 0) give 2500.
    const double planeOffset =
        in.normal[0] * in.pointMm[0] + in.normal[1] * in.pointMm[1] + in.normal[2] * in.pointMm[2];
    const detail::PlaneOfCut plane{in.normal, in.originMm, planeOffset};
    const detail::ThicknessSide side(frame, in.normal, planeOffset, in.bowAxis, in.centreMm);
    // `side` is captured by reference, which holds because the rule is used only by the
    // singleLines calls inside this function.
    const detail::TowardRule toward = [&side](double x, double y, double dx, double dy) {
        return side.toward(x, y, dx, dy);
    };

    std::vector<DrawingLine> lines;
    // An absent section reply reads as an empty one, so collectLines and the section count both
    // see zero segments.
    const LineArrays empty;
    const LineArrays& section = in.section ? *in.section : empty;
    detail::collectLines(lines, section, frame, in.originMm, {.cut = true, .far = false});

    if (in.viewLines) {
        // Here the touching filter exempts no parts, unlike the sight reply below, which passes
        // flangeIds.
        const LineArrays filtered = in.touching ? detail::touchingOnly(*in.viewLines, plane, {}) : *in.viewLines;
        std::vector<DrawingLine> view;
        detail::collectLines(view, filtered, frame, in.originMm, {.cut = false, .far = false});
        append(lines, in.single ? detail::singleLines(view, nullptr, toward) : view);
    }

    std::set<PartId> hollowIds;
    if (in.sightLines) {
        // Clipping runs only when the reply reaches further than the chosen depth; otherwise the
        // reply is used whole.
        LineArrays sight = in.reachMm > in.depthMm ? detail::clipToDepth(*in.sightLines, plane, in.depthMm, in.flangeIds)
                                                   : *in.sightLines;
        if (in.touching)
            sight = detail::touchingOnly(sight, plane, in.flangeIds);

        // The colour bit that makes a segment dashed depends on the mode: the covered bit in sight
        // mode, the beyond bit otherwise.
        const std::uint32_t farMask = in.sight ? kSightCovered : kSightBeyond;
        std::vector<std::size_t> groups[4]; // seen, dashed, seen form, dashed form
        for (std::size_t i = 0; i < sight.count(); ++i) {
            const bool far = (sight.colors[i] & farMask) != 0;
            const bool form = (sight.colors[i] & kSightForm) != 0;
            // The group index is 2 × form + far, so a far form segment goes to group 3 and a plain
            // seen one to group 0.
            groups[(form ? 2 : 0) + (far ? 1 : 0)].push_back(i);
        }
        std::vector<DrawingLine> collected[4];
        for (int g = 0; g < 4; ++g)
            detail::collectLines(collected[g], sight, frame, in.originMm, {.cut = false, .far = (g % 2) == 1},
                                 &groups[g]);

        std::vector<DrawingLine> allSight = collected[0];
        append(allSight, collected[1]);
        // Form lines are judged against all the plain sight lines, seen and dashed together.
        const std::vector<DrawingLine> form = detail::formLines(collected[2], collected[3], allSight);

        if (in.single) {
            const std::vector<DrawingLine> seen = detail::singleLines(collected[0], nullptr, toward);
            // In sight mode the seen lines are partners, so a dashed line that matches a seen face
            // of its part is dropped instead of being drawn a second time.
            const std::vector<DrawingLine> dashed =
                detail::singleLines(collected[1], in.sight ? &seen : nullptr, toward);
            append(lines, seen);
            append(lines, dashed);
        } else {
            append(lines, collected[0]);
            append(lines, collected[1]);
        }
        // Form lines come last and are never single-merged.
        append(lines, form);

        // Computed on the reply as it came, before clipping and filtering.
        if (!in.farOnly)
            hollowIds = detail::hollowParts(*in.sightLines, plane);
    }

    // The section reply's segment count is the shown count, and it also stands in for the total
    // when the caller gives none.
    const auto sectionCount = static_cast<std::int64_t>(section.count());
    SectionDrawing drawing(in.title, frame, std::move(lines), in.total.value_or(sectionCount), sectionCount,
                           std::move(hollowIds));
    drawing.depthMm_ = in.depthMm;
    drawing.attached_ = in.attached;
    drawing.farOnly_ = in.farOnly;
    drawing.touching_ = in.touching;
    drawing.single_ = in.single;
    drawing.sight_ = in.sight;
    drawing.hasSight_ = in.sightLines != nullptr;
    drawing.normal_ = in.normal;
    drawing.planeOffset_ = planeOffset;
    // The pointer moves last; the object it owns stays alive in the drawing, so `in` stays valid
    // throughout.
    drawing.inputs_ = std::move(inputs);
    return drawing;
}

SectionDrawing SectionDrawing::rebuild(bool touching, bool single, std::optional<bool> sight) const
{
    // A drawing made by the constructor directly has no inputs_.
    if (!inputs_)
        throw std::logic_error("this drawing was made from ready lines and has no line replies to rebuild from");
    SectionBuildArgs args = *inputs_; // the replies themselves are shared, not copied
    args.touching = touching;
    args.single = single;
    // When no sight mode is given, the current drawing's mode is kept.
    args.sight = sight.value_or(sight_);
    // Depth, farOnly and the other arguments come unchanged from the stored inputs; guides are not
    // among them, so they are copied over.
    SectionDrawing drawing = build(std::move(args));
    drawing.guides_ = guides_;
    return drawing;
}

} // namespace qv
