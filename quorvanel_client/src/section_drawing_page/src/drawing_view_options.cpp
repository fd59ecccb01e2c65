// The page state's view options (depth, look, position numbers) and the sections taken at a part.
#include <QPointer>
#include <QRectF>

#include "section_drawing_page/section_drawing_page_state.h"

namespace qv {

namespace {

// A callback that throws counts as answering none: a bad record never breaks a paint.
template <typename Call>
auto orNone(Call&& call) -> decltype(call()) {
    // The return type is whatever `call` returns, a std::optional, so std::nullopt converts to it;
    // any exception from the callback ends up here, not just standard ones.
    try {
        return call();
    } catch (...) {
        return std::nullopt;
    }
}

// Interiors intersect; shared edges do not count.
bool overlaps(const QRectF& a, const QRectF& b) {
    // Strict comparisons: rectangles that only share an edge do not overlap. For example,
    // a.right() == b.left() leaves both free.
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

}  // namespace

void SectionDrawingPageState::setShowPoz(bool on) {
    // No change means no signal, so listeners do no needless refresh.
    if (on == showPoz_) return;
    showPoz_ = on;
    emit changed();
}

std::vector<DrawingBalloon> SectionDrawingPageState::balloons() const {
    std::vector<DrawingBalloon> placed;
    const double W = canvasSize_.width(), H = canvasSize_.height();
    // An empty list when position numbers are off, there is no drawing, or the canvas has no size
    // yet.
    if (!showPoz_ || !drawing_ || W <= 0 || H <= 0) return placed;
    std::vector<QRectF> taken;
    int tried = 0;
    for (const DrawingAnchor& anchor : drawing_->anchors()) {
        // Sorted longest first: no later part is longer on the screen.
        if (anchor.length * scale_ < kBalloonMinPixels) break;
        std::optional<PozMode> rule;
        if (callbacks_.pozModeOf) rule = orNone([&] { return callbacks_.pozModeOf(anchor.id); });
        // With no callback, or one that throws, the rule is `seen`, and the next line then keeps
        // only anchors marked wide.
        const PozMode mode = rule.value_or(PozMode::seen);
        if (mode == PozMode::never || (mode == PozMode::seen && !anchor.wide)) continue;
        const QPointF p = toScreen(anchor.x, anchor.y);
        // Anchors off the canvas are skipped before the attempt count, so they use up none of
        // kBalloonsTried.
        if (!(p.x() >= 0 && p.x() < W && p.y() >= 0 && p.y() < H)) continue;
        // Stops at whichever cap comes first: kBalloonsTried candidates looked at, or
        // kBalloonsPlaced balloons placed.
        if (++tried > kBalloonsTried || int(placed.size()) >= kBalloonsPlaced) break;
        std::optional<QString> name;
        if (callbacks_.nameOf) name = orNone([&] { return callbacks_.nameOf(anchor.id); });
        if (!name || name->isEmpty()) continue;
        // Estimated half width: 3.1 px per character plus 5. A 4-character name gives 4 × 3.1 + 5
        // = 17.4 px each side of the anchor.
        const double halfWidth = name->size() * 3.1 + 5;
        const QRectF guard(p.x() - halfWidth - kBalloonGuard, p.y() - kBalloonHeight / 2 - kBalloonGuard,
                           2 * (halfWidth + kBalloonGuard), kBalloonHeight + 2 * kBalloonGuard);
        // The whole guard box, margin included, must lie on the canvas, or the balloon is dropped.
        if (guard.left() < 0 || guard.top() < 0 || guard.right() > W || guard.bottom() > H) continue;
        // Greedy placement: earlier (longer) parts keep their place, and a later balloon that
        // meets any taken box is dropped rather than moved.
        bool free = true;
        for (const QRectF& other : taken)
            if (overlaps(guard, other)) {
                free = false;
                break;
            }
        if (!free) continue;
        taken.push_back(guard);
        placed.push_back(DrawingBalloon{*name, p, halfWidth});
    }
    return placed;
}

QCoro::Task<> SectionDrawingPageState::setDepth(double depthMm, std::optional<bool> farOnly) {
    // Ignored while another request runs, after the page closed, or without a redraw callback.
    if (!callbacks_.redraw || busy_ || !open_) co_return;
    // The guard tells, after the await, whether the state was destroyed meanwhile; nothing on
    // `this` is touched past the await unless it is still alive.
    QPointer<SectionDrawingPageState> self(this);
    busy_ = true;
    // Busy is shown before the wait so the page can disable its controls during it.
    emit changed();
    SharedDrawing answer;
    try {
        // Without a `farOnly` choice, the current drawing's setting is kept.
        QCoro::Task<SharedDrawing> asking = callbacks_.redraw(depthMm, farOnly.value_or(drawing_->farOnly()));
        answer = co_await std::move(asking);
    } catch (...) {
        answer.reset();
    }
    // The answer is dropped if the state is gone or the page closed during the wait.
    if (!self || !open_) co_return;
    busy_ = false;
    if (answer) {
        // The look chosen while the request ran wins; the view stays, the pick goes.
        drawing_ = sameLook(std::move(answer));
        // Unlike setLook, the measures stay across a depth change; only the lines, the pending
        // tool input and the hover are reset.
        clearLines();
        firstSnap_.reset();
        firstLine_.reset();
        hoverSnap_.reset();
        refreshHover();
    }
    // Emitted on failure too, so the busy state shown clears.
    emit changed();
}

void SectionDrawingPageState::setLook(std::optional<bool> touching, std::optional<bool> single,
                                      std::optional<bool> sight) {
    if (!drawing_ || !drawing_->canRebuild()) return;
    SharedDrawing rebuilt;
    try {
        // The rebuild is finished before `drawing_` is touched, so a throw leaves the page exactly
        // as it was.
        rebuilt = std::make_shared<const SectionDrawing>(
            drawing_->rebuild(touching.value_or(drawing_->touching()), single.value_or(drawing_->single()),
                              sight.value_or(drawing_->sight())));
    } catch (...) {
        // Too large with these options: the drawing stays.
        return;
    }
    drawing_ = std::move(rebuilt);
    clearLines();
    // A new look drops the measures as well.
    measures_.clear();
    firstSnap_.reset();
    firstLine_.reset();
    hoverSnap_.reset();
    refreshHover();
    emit changed();
}

bool SectionDrawingPageState::sectionButtonsShown() const {
    // Shown while a line is picked or there is a section to step back from, and only with a
    // section callback.
    return callbacks_.sectionAtPart && (pickedLine_.has_value() || backCount_ > 0);
}

QCoro::Task<> SectionDrawingPageState::sectionAtPicked() {
    if (!pickedLine_ || !callbacks_.sectionAtPart || busy_ || !open_) co_return;
    QPointer<SectionDrawingPageState> self(this);
    // The part id is read before the await, while `pickedLine_` still indexes the current
    // drawing's lines.
    const PartId id = drawing_->lines()[std::size_t(*pickedLine_)].id;
    busy_ = true;
    emit changed();
    SharedDrawing answer;
    try {
        QCoro::Task<SharedDrawing> asking = callbacks_.sectionAtPart(id, currentDepth());
        answer = co_await std::move(asking);
    } catch (...) {
        answer.reset();
    }
    if (!self || !open_) co_return;
    busy_ = false;
    if (!answer) {
        // On failure the drawing, the history and the back count stay as they were.
        setNotice(QStringLiteral("Bu parçadan kesit alınamadı."));
        co_return;
    }
    // The previous source is pushed so sectionBack can restore it; `backCount_` counts the steps
    // that can be undone.
    sourceHistory_.push_back(sourceId_);
    sourceId_ = id;
    ++backCount_;
    show(std::move(answer));
}

QCoro::Task<> SectionDrawingPageState::sectionBack() {
    if (!callbacks_.sectionBack || backCount_ == 0 || busy_ || !open_) co_return;
    QPointer<SectionDrawingPageState> self(this);
    busy_ = true;
    emit changed();
    SharedDrawing answer;
    try {
        QCoro::Task<SharedDrawing> asking = callbacks_.sectionBack(currentDepth());
        answer = co_await std::move(asking);
    } catch (...) {
        answer.reset();
    }
    if (!self || !open_) co_return;
    busy_ = false;
    // On failure nothing changes except that busy clears.
    if (!answer) {
        emit changed();
        co_return;
    }
    --backCount_;
    // With no saved source left, the page's own source id is used again.
    if (sourceHistory_.empty()) {
        sourceId_ = ownSourceId_;
    } else {
        sourceId_ = sourceHistory_.back();
        sourceHistory_.pop_back();
    }
    show(std::move(answer));
}

}  // namespace qv
