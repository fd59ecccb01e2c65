/*
 * Draws measurements over the viewport. It builds drawing items from the measure session and the
 * hover preview, and moves their points into scene space. It then sends every loop in one
 * projection request to the viewport controller and keeps the screen points that come back.
 * setInputs ties camera, session and hover signals to refresh, and a generation counter lets only
 * the newest answer replace the drawing. paintEvent paints the stored items with their
 * projections, either straight onto the widget or through an offscreen layer image.
 */
#include "measure_overlay/measure_overlay.h"

#include <QPainter>

namespace qv {

MeasureOverlay::MeasureOverlay(measure_overlay::PaintStyle style, QWidget* parent)
    : QWidget(parent), style_(std::move(style)) {
    setObjectName(QStringLiteral("measure-overlay"));
    // Clicks pass through to the widget underneath, and the translucent background lets the
    // viewport show between the drawn items.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
}

void MeasureOverlay::setInputs(QuorVanelViewportController* controller, const ModelScene* scene,
                               MeasureSession* session, HoverPreviewValue* hover) {
    // The scene is stored before the early return, so passing a new scene alone neither reconnects
    // nor refreshes; it is used from the next refresh on.
    scene_ = scene;
    if (controller == controller_.data() && session == session_.data() && hover == hover_.data()) return;
    // Old connections are dropped first, so signals from inputs that were replaced no longer reach
    // refresh.
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    controller_ = controller;
    session_ = session;
    hover_ = hover;
    const auto again = [this] { refresh(); };
    if (controller)
        connections_.push_back(
            connect(controller, &QuorVanelViewportController::cameraRevisionChanged, this, again));
    if (session) connections_.push_back(connect(session, &MeasureSession::changed, this, again));
    if (hover) connections_.push_back(connect(hover, &HoverPreviewValue::changed, this, again));
    refresh();
}

QCoro::Task<> MeasureOverlay::refresh() {
    std::vector<measure_overlay::Item> items;
    if (session_) {
        const HoverPreviewPtr preview = hover_ ? hover_->value() : nullptr;
        items = measure_overlay::build(*session_, preview.get());
    }
    // Each refresh takes a new generation. An answer that arrives after a later refresh started
    // sees a different generation_ and is discarded.
    const int generation = ++generation_;
    // The QPointer turns null if the widget is destroyed while the coroutine waits at co_await, so
    // the code after resuming never touches a dead object.
    QPointer<MeasureOverlay> self(this);
    QPointer<QuorVanelViewportController> controller = controller_;

    std::vector<std::vector<Vec3d>> loops;
    std::vector<bool> closed;
    for (const auto& item : items) {
        for (const auto& loop : item.loops) {
            std::vector<Vec3d> scenePoints;
            scenePoints.reserve(loop.size());
            // Without a scene the points are sent unchanged.
            for (const Vec3d& p : loop) scenePoints.push_back(scene_ ? scene_->toScene(p) : p);
            loops.push_back(std::move(scenePoints));
            // Only fill loops are sent as closed; lines, markers and labels are open.
            closed.push_back(item.kind == measure_overlay::Kind::fill);
        }
    }
    const std::size_t sent = loops.size();
    std::vector<std::vector<ScreenPoint>> projected;
    // With no loops, no query is sent. The empty result passes the size check below and clears the
    // drawing.
    if (sent > 0) {
        // Without a controller the last drawing stays as it was.
        if (!controller) co_return;
        try {
            projected = co_await controller->projectLoops(std::move(loops), std::move(closed));
        } catch (...) {
            co_return;  // a failed projection keeps the last drawing
        }
    }
    // A destroyed widget, a newer refresh or a wrong loop count leaves the last drawing in place.
    if (!self || generation != generation_ || projected.size() != sent) co_return;

    measure_overlay::ItemProjections perItem;
    perItem.reserve(items.size());
    std::size_t next = 0;
    for (const auto& item : items) {
        std::vector<std::vector<ScreenPoint>> own;
        own.reserve(item.loops.size());
        // projected is flat and in item order, so each item takes as many loops as it has. For
        // example, a line with one loop takes index 0 and a label with two loops takes indices 1
        // and 2.
        for (std::size_t k = 0; k < item.loops.size(); ++k) own.push_back(std::move(projected[next++]));
        perItem.push_back(std::move(own));
    }
    items_ = std::move(items);
    projections_ = std::move(perItem);
    emit drawingChanged();
    update();
}

void MeasureOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double ratio = devicePixelRatioF();
    // Below kBandsFrom items, or at any ratio other than 1, the items are painted directly and the
    // layer image is released.
    if (ratio != 1 || items_.size() < measure_overlay::kBandsFrom) {
        layer_ = QImage();
        measure_overlay::paint(painter, size(), items_, projections_, ratio, style_);
        return;
    }
    // Many items: painted on a layer of their own, which is painted in bands at once, then laid over.
    if (layer_.size() != size()) layer_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    layer_.fill(Qt::transparent);
    QPainter onLayer(&layer_);
    measure_overlay::paint(onLayer, size(), items_, projections_, ratio, style_);
    onLayer.end();
    painter.drawImage(0, 0, layer_);
}

}  // namespace qv
