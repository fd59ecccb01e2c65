/*
 * Keeps the view and interaction state of a section-drawing page: a pan and zoom transform between
 * drawing units and canvas pixels, the hovered and picked line, the info rows of a picked part and
 * the asynchronous plane steps. Canvas events arrive through layout, zoomAt, panBy, the gesture
 * pair, setHoverPosition and tapAt, and most changes end in the changed() signal the widgets
 * repaint on. After construction the shown drawing is replaced only through show, which carries
 * the current look over, drops picks and measures and decides whether to refit. Coroutines take
 * what they need before awaiting, then check a QPointer and open_ so that a page closed or
 * destroyed meanwhile is left alone.
 */
#include "section_drawing_page/section_drawing_page_state.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv {

// ownSourceId_ starts out as the same part as sourceId_.
SectionDrawingPageState::SectionDrawingPageState(SharedDrawing drawing, std::optional<PartId> sourceId,
                                                 SectionDrawingCallbacks callbacks, QObject* parent)
    : QObject(parent), drawing_(std::move(drawing)), sourceId_(sourceId), callbacks_(std::move(callbacks)),
      ownSourceId_(sourceId) {}

// Drawing units to pixels: the view centre lands on the canvas middle, and y is flipped so
// drawing-up is screen-up. Example: an 800×600 canvas, centre (0,0) and scale 2 take (10,5) to
// (420,290).
QPointF SectionDrawingPageState::toScreen(double x, double y) const {
    return {canvasSize_.width() / 2 + (x - centreX_) * scale_,
            canvasSize_.height() / 2 - (y - centreY_) * scale_};
}

// Exact inverse of toScreen: with the same view, (420,290) comes back as (10,5).
QPointF SectionDrawingPageState::toDrawing(QPointF p) const {
    return {centreX_ + (p.x() - canvasSize_.width() / 2) / scale_,
            centreY_ - (p.y() - canvasSize_.height() / 2) / scale_};
}

// Zooms about the pixel p: the drawing point under p is taken first, and the centre is then solved
// from the final, clamped scale so that this point stays under p. Example: 800×600 canvas, centre
// (0,0), scale 1, p=(500,300), factor 2 give under=(100,0), scale 2 and centreX = 100 − 100/2 =
// 50, and toScreen(100) is again 500.
void SectionDrawingPageState::zoomAt(QPointF p, double factor) {
    const QPointF under = toDrawing(p);
    const double next = scale_ * factor;
    // NaN stays where it was rather than poisoning the view.
    if (!std::isnan(next)) scale_ = std::clamp(next, kMinScale, kMaxScale);
    centreX_ = under.x() - (p.x() - canvasSize_.width() / 2) / scale_;
    centreY_ = under.y() + (p.y() - canvasSize_.height() / 2) / scale_;
    viewAsFitted_ = false;
    emit changed();
}

void SectionDrawingPageState::setFitMargins(QMarginsF margins) {
    // Equal margins return early, so a repeated layout pass costs nothing and does not refit.
    if (margins == fitMargins_) return;
    fitMargins_ = margins;
    // The rows and bars settle their sizes once the page is shown: a view nobody has touched since
    // it was fitted follows them.
    if (viewAsFitted_ && fitted_ && canvasSize_.width() > 0 && canvasSize_.height() > 0) fit();
}

// Fits the drawing's bounds into the canvas less fitMargins_, leaving 12% to spare across each
// span.
void SectionDrawingPageState::fit() {
    const SectionDrawing& d = *drawing_;
    centreX_ = (d.minX() + d.maxX()) / 2;
    centreY_ = (d.minY() + d.maxY()) / 2;
    // A span of at least 1 keeps a single point or an axis-straight line from dividing by zero.
    const double spanX = std::max(d.maxX() - d.minX(), 1.0);
    const double spanY = std::max(d.maxY() - d.minY(), 1.0);
    // The free area: the canvas less the margins, or the whole canvas when they leave nothing.
    QRectF free = QRectF(QPointF(0, 0), canvasSize_).marginsRemoved(fitMargins_);
    if (!(free.width() > 0 && free.height() > 0)) free = QRectF(QPointF(0, 0), canvasSize_);
    // The tighter axis wins. Example: a free area of 800×500 and spans of 1000×200 give
    // min(800/1120, 500/224) ≈ 0.714.
    const double s = std::min(free.width() / (spanX * 1.12), free.height() / (spanY * 1.12));
    // An empty canvas gives 0 here, so the scale falls back to 1.
    scale_ = std::isfinite(s) && s > 0 ? s : 1;
    // The bounds' middle at the free area's middle.
    centreX_ -= (free.center().x() - canvasSize_.width() / 2) / scale_;
    centreY_ += (free.center().y() - canvasSize_.height() / 2) / scale_;
    viewAsFitted_ = true;
    emit changed();
}

// Records the canvas size but fits only the first time the size is non-empty, so later resizes
// keep the view; show without keepView clears fitted_ to fit once more.
void SectionDrawingPageState::layout(QSizeF size) {
    canvasSize_ = size;
    if (!fitted_ && size.width() > 0 && size.height() > 0) {
        fitted_ = true;
        fit();
    }
}

// delta is in pixels and is divided by the scale to get drawing units; y takes the opposite sign
// because screen y runs downward.
void SectionDrawingPageState::panBy(QPointF delta) {
    centreX_ -= delta.x() / scale_;
    centreY_ += delta.y() / scale_;
    viewAsFitted_ = false;
    emit changed();
}

// Remembers the scale at the gesture's start, which updateGesture measures against.
void SectionDrawingPageState::beginGesture() {
    gestureScale_ = scale_;
}

// totalScale counts from beginGesture, so the factor is taken against the scale now and is not
// compounded: begun at 2 with total 1.5 and a current scale of 2.4, the factor is 1.25 and the
// scale becomes 3. The pan is applied after the zoom.
void SectionDrawingPageState::updateGesture(QPointF focal, double totalScale, QPointF delta) {
    if (totalScale != 1) zoomAt(focal, gestureScale_ * totalScale / scale_);
    panBy(delta);
}

// Line indices belong to one drawing, so every per-line state is dropped and the source cache is
// marked stale; no signal is emitted here.
void SectionDrawingPageState::clearLines() {
    hoverLine_.reset();
    pickedLine_.reset();
    infoLine_.reset();
    info_.clear();
    sourceCache_.valid = false;
}

// A null drawing is ignored. keepView true leaves fitted_, the scale and the centre as they are;
// false refits at once when the canvas already has a size.
void SectionDrawingPageState::show(SharedDrawing drawing, bool keepView) {
    if (!drawing) return;
    // The incoming drawing is first brought to the touching, single and sight look of the one
    // shown.
    drawing_ = sameLook(std::move(drawing));
    clearLines();
    measures_.clear();
    clearToolInput();
    if (!keepView) fitted_ = false;
    viewAsFitted_ = false;  // a stepped drawing keeps the view as it is
    // A new drawing fits at once when the canvas already has a size.
    if (!keepView) layout(canvasSize_);
    // The pointer has not moved but the lines have, so the hover is worked out again against the
    // new drawing.
    refreshHover();
    emit changed();
}

// Gives back the drawing rebuilt with the shown drawing's touching, single and sight settings when
// any of them differs and it can be rebuilt; otherwise the drawing as given. With nothing shown
// yet there is no look to match.
SharedDrawing SectionDrawingPageState::sameLook(SharedDrawing drawing) const {
    if (!drawing || !drawing_) return drawing;
    const SectionDrawing& shown = *drawing_;
    if (drawing->touching() == shown.touching() && drawing->single() == shown.single() &&
        drawing->sight() == shown.sight())
        return drawing;
    if (!drawing->canRebuild()) return drawing;
    try {
        return std::make_shared<const SectionDrawing>(
            drawing->rebuild(shown.touching(), shown.single(), shown.sight()));
    } catch (...) {
        // A rebuild that cannot be made (too large) leaves the drawing as the viewer made it.
        return drawing;
    }
}

// An attached drawing reports −1 instead of its depth.
double SectionDrawingPageState::currentDepth() const {
    return drawing_->attached() ? -1 : drawing_->depthMm();
}

std::optional<QString> SectionDrawingPageState::planeLabel() const {
    if (!callbacks_.planeLabel) return std::nullopt;
    return callbacks_.planeLabel();
}

// Stepping needs both the stepPlane callback and a plane label.
bool SectionDrawingPageState::canStep() const {
    return callbacks_.stepPlane && planeLabel().has_value();
}

// Runs at most one step at a time and none on a closed page; busy_ is set and announced before the
// callback is awaited.
QCoro::Task<> SectionDrawingPageState::stepPlane(int direction) {
    if (busy_ || !open_ || !canStep()) co_return;
    // The QPointer becomes null if this object is destroyed during the await.
    QPointer<SectionDrawingPageState> self(this);
    busy_ = true;
    emit changed();
    SharedDrawing answer;
    try {
        QCoro::Task<SharedDrawing> asking =
            callbacks_.stepPlane(direction, currentDepth(), drawing_->farOnly());
        answer = co_await std::move(asking);
    } catch (...) {
        answer.reset();
    }
    // A page destroyed or closed during the await is not touched at all.
    if (!self || !open_) co_return;
    busy_ = false;
    // A stepped drawing keeps the current view.
    if (answer)
        show(std::move(answer), true);
    else
        emit changed();
}

void SectionDrawingPageState::setHoverPosition(std::optional<QPointF> position) {
    hoverPosition_ = position;
    refreshHover();
}

// Works out the hover line and snap from the last pointer position. The radius turns kHoverPixels
// into drawing units, so it stays the same size on screen: at scale 2 it covers half as many
// units.
void SectionDrawingPageState::refreshHover() {
    const std::optional<int> before = hoverLine_;
    const std::optional<DrawingSnap> snapBefore = hoverSnap_;
    hoverLine_.reset();
    hoverSnap_.reset();
    if (hoverPosition_) {
        const QPointF at = toDrawing(*hoverPosition_);
        const double radius = kHoverPixels / scale_;
        if (tool_ == DrawingTool::distance) {
            // The distance tool snaps relative to its first point once one is taken; only a snap
            // that lies on a line (line ≥ 0) highlights a line.
            const std::optional<DrawingPoint> from =
                firstSnap_ ? std::optional(DrawingPoint{firstSnap_->x, firstSnap_->y}) : std::nullopt;
            hoverSnap_ = snapAt(at.x(), at.y(), from, radius);
            if (hoverSnap_ && hoverSnap_->line >= 0) hoverLine_ = hoverSnap_->line;
        } else if (tool_ == DrawingTool::section) {
            // The section tool snaps relative to sectionStart_ and never marks a hover line.
            hoverSnap_ = snapAt(at.x(), at.y(), sectionStart_, radius);
        } else {
            hoverLine_ = drawing_->lineAt(at.x(), at.y(), radius);
        }
    }
    // The canvas repaints the rubber line of a tool on every move by itself; the page needs to hear
    // only of another line or snap.
    if (hoverLine_ != before || hoverSnap_ != snapBefore) emit changed();
}

// A tap either feeds the active tool or picks the nearest line; any notice is cleared first.
void SectionDrawingPageState::tapAt(QPointF canvasPoint) {
    const QPointF at = toDrawing(canvasPoint);
    notice_.reset();
    viewAsFitted_ = false;  // what was tapped stays where it is
    if (tool_ != DrawingTool::none) {
        toolTap({at.x(), at.y()});
        return;
    }
    // The pick radius is in pixels, as for the hover; a miss leaves pickedLine_ empty.
    pickedLine_ = drawing_->lineAt(at.x(), at.y(), kPickPixels / scale_);
    emit changed();
    // loadInfo runs on its own and tapAt does not wait for it; its rows arrive later through info_
    // and another changed().
    QCoro::Task<> loading = loadInfo();
    Q_UNUSED(loading);
}

QCoro::Task<> SectionDrawingPageState::loadInfo() {
    if (!pickedLine_ || !callbacks_.infoOf) co_return;
    QPointer<SectionDrawingPageState> self(this);
    const int line = *pickedLine_;
    const SharedDrawing drawing = drawing_;
    // The part id and the face-role fills are read before awaiting, because the drawing may be
    // replaced while the answer is pending.
    const PartId id = drawing->lines()[std::size_t(line)].id;
    std::vector<PartId> planeParts;
    for (const DrawingFill& fill : drawing->fills())
        if (fill.role == DrawingRole::face) planeParts.push_back(fill.id);
    std::vector<DrawingInfoRow> rows;
    try {
        QCoro::Task<std::vector<DrawingInfoRow>> asking = callbacks_.infoOf(id, std::move(planeParts));
        rows = co_await std::move(asking);
    } catch (...) {
        co_return;
    }
    // Only for the very line still picked on the very drawing still shown.
    if (!self || !open_ || drawing_ != drawing || pickedLine_ != line) co_return;
    info_ = std::move(rows);
    infoLine_ = line;
    emit changed();
}

// Indices of the lines whose part is sourceId_. They are recomputed only when the drawing pointer
// or the source id differs from the cached ones, or after clearLines marked the cache stale; with
// no source id the list is empty. The returned reference stays good until the next recompute.
const std::vector<int>& SectionDrawingPageState::sourceLines() const {
    SourceCache& c = sourceCache_;
    if (!c.valid || c.drawing != drawing_.get() || c.sourceId != sourceId_) {
        c.lines.clear();
        if (sourceId_) {
            const std::vector<DrawingLine>& lines = drawing_->lines();
            for (std::size_t i = 0; i < lines.size(); ++i)
                if (lines[i].id == *sourceId_) c.lines.push_back(int(i));
        }
        c.drawing = drawing_.get();
        c.sourceId = sourceId_;
        c.valid = true;
    }
    return c.lines;
}

void SectionDrawingPageState::setPartColours(bool on) {
    if (on == partColours_) return;
    partColours_ = on;
    emit changed();
}

void SectionDrawingPageState::setNotice(std::optional<QString> notice) {
    notice_ = std::move(notice);
    emit changed();
}

std::optional<QString> SectionDrawingPageState::partText() const {
    // A picked line wins over a hovered one.
    const std::optional<int> line = pickedLine_ ? pickedLine_ : hoverLine_;
    if (!line) return std::nullopt;
    const DrawingLine& l = drawing_->lines()[std::size_t(*line)];
    std::optional<QString> name = callbacks_.nameOf ? callbacks_.nameOf(l.id) : std::nullopt;
    // Without a name from the callback, the text falls back to one built from the part id.
    if (!name) name = QStringLiteral("Parça %1").arg(l.id);
    QString size;
    // A closed arc shows its diameter, so radius 50 gives Ø with mmText(100); an open arc shows
    // its radius; anything else shows the line's length.
    if (const DrawingArc* arc = drawing_->arcOf(*line))
        size = arc->closed ? QStringLiteral("Ø ") + mmText(2 * arc->radius)
                           : QStringLiteral("R ") + mmText(arc->radius);
    else
        size = QStringLiteral("boy ") + mmText(l.length());
    return *name + QStringLiteral(" · ") + size;
}

// Loaded info rows count only when they belong to the line picked now; the bends of the picked
// part are appended after them.
std::vector<DrawingInfoRow> SectionDrawingPageState::cardRows() const {
    std::vector<DrawingInfoRow> rows;
    if (!pickedLine_) return rows;
    if (infoLine_ == pickedLine_) rows = info_;
    const PartId id = drawing_->lines()[std::size_t(*pickedLine_)].id;
    for (const DrawingBend& bend : drawing_->bends())
        if (bend.id == id) rows.push_back({QStringLiteral("Büküm"), bend.label() + QStringLiteral(" (iç)")});
    return rows;
}

// Order of precedence: a notice, then the tool's prompt, then the phone or desktop hint.
QString SectionDrawingPageState::statusText(bool phone) const {
    if (notice_) return *notice_;
    if (const std::optional<QString> prompt = toolPrompt()) return *prompt;
    if (phone) return QStringLiteral("Çizgiye dokunun: parça adı");
    return QStringLiteral("Sürükle: kaydır · Tekerlek / iki parmak: yakınlaş · Çizgiye dokun: parça adı");
}

std::optional<QString> SectionDrawingPageState::sizeNotice() const {
    // A notice only when fewer lines are shown than the drawing holds.
    if (drawing_->shown() >= drawing_->total()) return std::nullopt;
    return QStringLiteral("Çizim çok büyük: %1 parçanın ilk %2 tanesi gösteriliyor.")
        .arg(drawing_->total())
        .arg(drawing_->shown());
}

// Pending coroutines see open_ false and discard their results, and stepPlane starts nothing more.
void SectionDrawingPageState::close() {
    open_ = false;
}

}  // namespace qv
