// The page state's tools: snapping with the guide fallback, taps of the distance, angle and
// local-section tools, the measures they leave and the texts that report them.

#include <l10n/tr.h>
#include <measure/mm_text.h>

#include <QPointer>
#include <cmath>

#include "section_drawing_page/section_drawing_page_state.h"

namespace qv {

// Handles the page's measuring tools: taps arrive in toolTap, which picks the branch for tool_ and
// keeps a half-made input in firstSnap_, firstLine_ or sectionStart_ until the second tap
// completes it. A finished distance or angle is appended to measures_, and resultText reports only
// the newest one. A finished section line is handed to the coroutine sectionAlong, which asks
// callbacks_.localSection for a new drawing and shows it. snapAt prefers the drawing's own corner
// snaps and falls back to the nearest guide. Every public mutator except clearToolInput ends with
// refreshHover and emit changed, so the view repaints from this state.
void SectionDrawingPageState::clearToolInput() {
    firstSnap_.reset();
    firstLine_.reset();
    sectionStart_.reset();
    hoverSnap_.reset();
}

void SectionDrawingPageState::setTool(DrawingTool tool) {
    // Choosing the active tool again turns tools off. Pending first taps are dropped so half an
    // input never carries into another tool, while measures_ are kept.
    tool_ = tool_ == tool ? DrawingTool::none : tool;
    firstSnap_.reset();
    firstLine_.reset();
    sectionStart_.reset();
    notice_.reset();
    refreshHover();
    emit changed();
}

bool SectionDrawingPageState::canClear() const {
    // Clear is offered while any input is pending, even with no measures yet.
    return !measures_.empty() || firstSnap_ || firstLine_ || sectionStart_;
}

void SectionDrawingPageState::clearMeasures() {
    // sectionStart_ survives here; the tools bar's clear action calls clearSectionStart
    // afterwards.
    measures_.clear();
    firstSnap_.reset();
    firstLine_.reset();
    notice_.reset();
    refreshHover();
    emit changed();
}

void SectionDrawingPageState::clearSectionStart() {
    sectionStart_.reset();
    refreshHover();
    emit changed();
}

void SectionDrawingPageState::escape() {
    // The first escape drops only the pending input. A second escape passes the current tool to
    // setTool, whose toggle turns it off.
    if (firstSnap_ || firstLine_ || sectionStart_) {
        firstSnap_.reset();
        firstLine_.reset();
        sectionStart_.reset();
        refreshHover();
        emit changed();
    } else if (tool_ != DrawingTool::none) {
        setTool(tool_);
    }
}

std::optional<DrawingSnap> SectionDrawingPageState::snapAt(double x, double y,
                                                           std::optional<DrawingPoint> from, double r) const {
    std::optional<DrawingSnap> s = drawing_->snap(from, x, y, r);
    // A snap from the drawing wins unless it is only a line snap or nothing. Then a guide within r
    // may replace it.
    if (s && s->kind != DrawingSnapKind::line) return s;
    const DrawingGuide* chosen = nullptr;
    // best starts at r, so only guides within the radius count. Because the test is <=, a tie goes
    // to the later guide. For example, with r = 5 and a vertical guide at 100, a tap at x = 103
    // gives d = 3 and is chosen.
    double best = r;
    for (const DrawingGuide& guide : drawing_->guides()) {
        const double d = std::abs((guide.vertical ? x : y) - guide.position);
        if (d <= best) {
            best = d;
            chosen = &guide;
        }
    }
    // With no guide in reach, the line snap or the empty result is returned.
    if (!chosen) return s;
    // With a start point, the foot of the perpendicular from it: a distance to a guide is square to it.
    DrawingSnap g;
    g.kind = DrawingSnapKind::guide;
    // -1 marks that the snap lies on no drawing line.
    g.line = -1;
    g.label = chosen->label;
    if (chosen->vertical) {
        g.x = chosen->position;
        g.y = from ? from->y : y;
    } else {
        g.x = from ? from->x : x;
        g.y = chosen->position;
    }
    return g;
}

void SectionDrawingPageState::toolTap(DrawingPoint at) {
    // The pick reach in drawing units is the pixel pick divided by scale_, so it narrows as the
    // view zooms in.
    const double radius = kPickPixels / scale_;
    // The section request is started only after changed has been emitted, so the view first shows
    // the cleared start.
    std::optional<std::pair<DrawingPoint, DrawingPoint>> sectionLine;
    switch (tool_) {
        case DrawingTool::none:
            break;
        case DrawingTool::distance: {
            const std::optional<DrawingPoint> from =
                firstSnap_ ? std::optional(DrawingPoint{firstSnap_->x, firstSnap_->y}) : std::nullopt;
            // The second tap snaps relative to the first, so a guide gives the perpendicular foot.
            const std::optional<DrawingSnap> s = snapAt(at.x, at.y, from, radius);
            if (!s) {
                notice_ = QStringLiteral("Bir köşeye ya da çizgiye dokunun.");
            } else if (!firstSnap_) {
                firstSnap_ = s;
            } else if (s->x != firstSnap_->x || s->y != firstSnap_->y) {
                measures_.push_back(DrawingDistance{firstSnap_->x, firstSnap_->y, s->x, s->y});
                firstSnap_.reset();
            }
            break;
        }
        case DrawingTool::angle: {
            const std::optional<int> line = drawing_->lineAt(at.x, at.y, radius);
            if (!line) {
                notice_ = QStringLiteral("Bir çizgiye dokunun.");
            } else if (!firstLine_) {
                firstLine_ = line;
            } else if (*line != *firstLine_) {
                const std::vector<DrawingLine>& lines = drawing_->lines();
                measures_.push_back(angleBetween(lines[std::size_t(*firstLine_)], lines[std::size_t(*line)]));
                firstLine_.reset();
            }
            break;
        }
        case DrawingTool::section: {
            const std::optional<DrawingSnap> s = snapAt(at.x, at.y, sectionStart_, radius);
            // The section tool also accepts an unsnapped tap point.
            const DrawingPoint q = s ? DrawingPoint{s->x, s->y} : at;
            if (!sectionStart_) {
                sectionStart_ = q;
            } else {
                sectionLine = std::pair{*sectionStart_, q};
                sectionStart_.reset();
            }
            break;
        }
    }
    refreshHover();
    emit changed();
    if (sectionLine) {
        // The task is not awaited. sectionAlong itself reports through notice_ and changed.
        QCoro::Task<> asking = sectionAlong(sectionLine->first, sectionLine->second);
        Q_UNUSED(asking);
    }
}

QCoro::Task<> SectionDrawingPageState::sectionAlong(DrawingPoint start, DrawingPoint end) {
    // Nothing happens without a callback, while a request is in flight, or when the page is
    // closed.
    if (!callbacks_.localSection || busy_ || !open_) co_return;
    const double length = std::hypot(end.x - start.x, end.y - start.y);
    if (length < kSectionMinMm) {
        notice_ = QStringLiteral("Kesit çizgisi çok kısa.");
        emit changed();
        co_return;
    }
    // A line drawn nearly level or plumb is taken as exactly so.
    if (std::abs(end.y - start.y) < kStraightenShare * length) end.y = start.y;
    if (std::abs(end.x - start.x) < kStraightenShare * length) end.x = start.x;
    // The QPointer detects whether this object was destroyed while awaiting.
    QPointer<SectionDrawingPageState> self(this);
    busy_ = true;
    emit changed();
    // The request uses the drawing held at tap time, even if drawing_ changes during the await.
    const SharedDrawing drawing = drawing_;
    SharedDrawing answer;
    try {
        QCoro::Task<SharedDrawing> asking =
            callbacks_.localSection(drawing->worldOf(start.x, start.y), drawing->worldOf(end.x, end.y),
                                    drawing->normal(), currentDepth());
        answer = co_await std::move(asking);
    } catch (...) {
        answer.reset();
    }
    if (!self || !open_) co_return;
    busy_ = false;
    if (!answer) {
        notice_ = QStringLiteral("Buradan kesit alınamadı.");
        emit changed();
        co_return;
    }
    // The current source id is saved and the back count raised before the answer replaces the
    // drawing.
    sourceHistory_.push_back(sourceId_);
    sourceId_.reset();
    ++backCount_;
    tool_ = DrawingTool::none;
    show(std::move(answer));
}

std::optional<QString> SectionDrawingPageState::resultText() const {
    if (measures_.empty()) return std::nullopt;
    const DrawingMeasure& newest = measures_.back();
    QString text = qv::tr(measureText(newest));
    if (const auto* distance = std::get_if<DrawingDistance>(&newest)) {
        const DrawingFrame& frame = drawing_->frame();
        // A distance also shows its horizontal and vertical parts, named by the frame's axes.
        text += QStringLiteral("   (") + qv::tr(frame.hAxis) + QLatin1Char(' ') +
                mmText(distance->horizontal()) + QStringLiteral(" · ") + qv::tr(frame.vAxis) +
                QLatin1Char(' ') + mmText(distance->vertical()) + QLatin1Char(')');
    }
    return text;
}

std::optional<QString> SectionDrawingPageState::toolPrompt() const {
    switch (tool_) {
        case DrawingTool::none:
            return std::nullopt;
        case DrawingTool::distance:
            return firstSnap_ ? QStringLiteral("Mesafe: ikinci noktaya dokunun")
                              : QStringLiteral("Mesafe: birinci noktaya dokunun");
        case DrawingTool::angle:
            return firstLine_ ? QStringLiteral("Açı: ikinci çizgiye dokunun")
                              : QStringLiteral("Açı: birinci çizgiye dokunun");
        case DrawingTool::section:
            return sectionStart_ ? QStringLiteral("Bölgesel kesit: kesit çizgisinin sonuna dokunun")
                                 : QStringLiteral("Bölgesel kesit: kesit çizgisinin başına dokunun");
    }
    // Reached only for a value outside the listed tools.
    return std::nullopt;
}

}  // namespace qv
