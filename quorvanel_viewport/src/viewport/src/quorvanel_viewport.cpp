/*
 * Hosts one viewport. Once the widget has a nonzero physical size it asks the factory for a
 * controller, then shows the controller's texture in a child view that lets mouse events through,
 * and resizes the controller as the widget resizes. Mouse and touch input both end in
 * onScaleUpdate (orbit, pan, pinch zoom), onTap (measure or select) or onContext (select or pick,
 * then the menu callback); the wheel zooms at the cursor. Gesture fields are reset at each mouse
 * press or touch begin. The create, tap and context coroutines hold a QPointer to notice the
 * widget being destroyed while they wait.
 */
#include "viewport/quorvanel_viewport.h"

#include "report_failure.h"

#include <embedding/texture_view.h>
#include <l10n/tr.h>
#include <viewport/viewer_message.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qv {

using detail::reportFailure;

namespace {

// 0.008 radians of orbit per logical pixel of drag.
constexpr double kOrbitPerLogicalPixel = 0.008;
// Zoom factor per wheel notch.
constexpr double kWheelZoom = 1.1;
// A single still finger held this long opens the context menu instead of tapping.
constexpr int kLongPressMs = 500;

// Takes copies so it can sort them; the comparison ignores insertion order.
bool sameSet(std::vector<std::int64_t> a, std::vector<std::int64_t> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

}  // namespace

QuorVanelViewport::QuorVanelViewport(ControllerFactory factory, embedding::TextureRegistrar* textures,
                                     Callbacks callbacks, QWidget* parent)
    : QWidget(parent), factory_(std::move(factory)), textures_(textures), callbacks_(std::move(callbacks)) {
    // Mouse tracking delivers moves with no button held, which feed the hover callback.
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::ClickFocus);
    longPress_.setSingleShot(true);
    longPress_.setInterval(kLongPressMs);
    connect(&longPress_, &QTimer::timeout, this, [this] {
        // Only a single-finger touch that has not moved and has not ended still qualifies; the
        // timer is stopped on movement and at touch end.
        if (pointerKind_ == PointerKind::touch && !touchMoved_ && touchPointCount_ == 1) {
            // TouchEnd then sees a count of 0 and does not also fire a tap.
            touchPointCount_ = 0;  // the press became a context press, not a tap
            reportFailure(onContext(pressLocal_, mapToGlobal(pressLocal_.toPoint())), "context press");
        }
    });
}

QuorVanelViewport::~QuorVanelViewport() {
    if (controller_) {
        // The controller must outlive its dispose call; the task keeps it alive until the reply.
        auto dispose = [](std::unique_ptr<QuorVanelViewportController> controller) -> QCoro::Task<> {
            co_await controller->dispose();
        };
        // The controller is moved into the coroutine frame, so it outlives this widget.
        reportFailure(dispose(std::move(controller_)), "viewport dispose");
    }
}

double QuorVanelViewport::ratio() const { return devicePixelRatioF(); }

// --- Sizing and creation ---

void QuorVanelViewport::resizeEvent(QResizeEvent*) {
    if (textureView_) textureView_->setGeometry(rect());
    layoutViewport();
}

void QuorVanelViewport::layoutViewport() {
    // Logical size times the device pixel ratio, rounded: 801 logical pixels at 1.25 give 1001
    // physical pixels.
    const int width = int(std::lround(this->width() * ratio()));
    const int height = int(std::lround(this->height() * ratio()));
    // A zero-sized or unchanged size sends nothing, so repeated resize events with the same size
    // cost no call.
    if (width < 1 || height < 1 || QSize(width, height) == size_) return;
    size_ = QSize(width, height);
    if (controller_) {
        reportFailure(controller_->resize(width, height), "viewport resize");
    } else if (!creating_ && error_.isEmpty()) {
        creating_ = true;
        reportFailure(createController(), "viewport creation");
    }
}

QCoro::Task<> QuorVanelViewport::createController() {
    // Detects destruction of the widget across every await below.
    QPointer<QuorVanelViewport> self(this);
    const QSize requested = size_;
    std::unique_ptr<QuorVanelViewportController> controller;
    try {
        controller = co_await factory_(requested.width(), requested.height());
        // With the widget gone nothing owns the new controller, so it is disposed here.
        if (!self) {
            co_await controller->dispose();
            co_return;
        }
        // The widget may have been resized while the factory ran; size_ tracked it, so the new
        // controller catches up before it is shown.
        if (size_ != requested) {
            co_await controller->resize(size_.width(), size_.height());
            if (!self) {
                co_await controller->dispose();
                co_return;
            }
        }
    } catch (const std::exception& failure) {
        // A destroyed widget gets no error display or callback.
        if (!self) co_return;
        creating_ = false;
        // Once error_ is set, paintEvent draws it and layoutViewport stops creating.
        error_ = viewerFailureText(failure);
        update();
        if (callbacks_.onError) callbacks_.onError(error_);
        co_return;
    }
    creating_ = false;
    controller_ = std::move(controller);
    textureView_ = new embedding::TextureView(textures_, controller_->textureId(), this);
    // Input must reach this widget, not the texture view that covers it.
    textureView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    textureView_->setGeometry(rect());
    textureView_->show();
    if (callbacks_.onReady) callbacks_.onReady(controller_.get());
}

void QuorVanelViewport::paintEvent(QPaintEvent*) {
    // Without an error the texture view covers the whole widget, so there is nothing to draw.
    if (error_.isEmpty()) return;
    QPainter painter(this);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                     qv::tr(QStringLiteral("3D görünüm başlatılamadı:\n") + error_));
}

// --- Taps ---

QCoro::Task<> QuorVanelViewport::onTap(QPointF local, Qt::KeyboardModifiers modifiers) {
    if (!controller_) co_return;
    // Floor of the physical position: 10.6 logical at ratio 2 gives pixel 21.
    const int x = int(std::floor(local.x() * ratio()));
    const int y = int(std::floor(local.y() * ratio()));
    // An active measuring tool takes the tap; the selection is left untouched.
    if (measureTap_) {
        co_await measureTap_(x, y);
        co_return;
    }
    QPointer<QuorVanelViewport> self(this);
    const auto before = controller_->highlightedRenderIds();
    // Ctrl, Shift or Meta turns a single tap into an add or remove, like multi-select mode.
    const bool add = multiSelect_ || (modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier));
    // Kept as a raw pointer so the await uses the controller that was current when the tap began.
    QuorVanelViewportController* controller = controller_.get();
    const std::int64_t id = co_await controller->selectAt(x, y, add);
    // The callback fires only when the highlighted set really changed and both the widget and a
    // controller still exist.
    if (self && controller_ && !sameSet(before, controller_->highlightedRenderIds()) && callbacks_.onSelectionChanged)
        callbacks_.onSelectionChanged(id);
}

QCoro::Task<> QuorVanelViewport::onContext(QPointF local, QPoint global) {
    if (!controller_) co_return;
    QPointer<QuorVanelViewport> self(this);
    const int x = int(std::floor(local.x() * ratio()));
    const int y = int(std::floor(local.y() * ratio()));
    QuorVanelViewportController* controller = controller_.get();
    std::int64_t id = 0;
    if (!measureTap_) {
        // The tapped object becomes the only selection unless it is already highlighted (a
        // multi-selection stays for the menu's actions); empty space clears it.
        const auto before = controller->highlightedRenderIds();
        id = co_await controller->contextSelectAt(x, y);
        if (self && controller_ && !sameSet(before, controller_->highlightedRenderIds()) &&
            callbacks_.onSelectionChanged)
            callbacks_.onSelectionChanged(id);
    } else {
        // With a measuring tool active, a secondary press only picks, so the selection stays as it
        // was.
        id = co_await controller->pick(x, y);
    }
    // The menu callback runs even if the pick found nothing, with id 0.
    if (self && callbacks_.onContext) callbacks_.onContext(global, id);
}

// --- Drags, pinches and the wheel ---

void QuorVanelViewport::onScaleUpdate(int pointerCount, double scale, QPointF focalLocal, QPointF focalDeltaLocal) {
    if (!controller_) return;
    const double r = ratio();
    const QPointF delta = focalDeltaLocal * r;
    if (pointerCount >= 2) {
        // Pinch zoom is applied as the ratio to the previous scale: scale 1.2 after 1.0 zooms by
        // 1/1.2, about 0.83, which moves closer.
        const double change = scale / lastScale_;
        lastScale_ = scale;
        // A zero, negative or unchanged ratio is skipped; the focal point still pans.
        if (change > 0 && change != 1)
            reportFailure(controller_->zoomAt(1 / change, focalLocal.x() * r, focalLocal.y() * r), "zoom");
        reportFailure(controller_->pan(delta.x(), delta.y()), "pan");
    } else if (pointerKind_ == PointerKind::mouse && (buttons_ & 6) != 0) {
        reportFailure(controller_->pan(delta.x(), delta.y()), "pan");
    } else {
        // Dividing by the ratio turns the physical delta back to logical pixels: a 100-pixel drag
        // to the right orbits by -0.8 radians.
        reportFailure(controller_->orbit(-(delta.x() / r) * kOrbitPerLogicalPixel,
                                         (delta.y() / r) * kOrbitPerLogicalPixel),
                      "orbit");
    }
}

void QuorVanelViewport::mousePressEvent(QMouseEvent* event) {
    buttons_ = 0;
    // The primary button is not recorded; with no bits set a drag orbits.
    if (event->buttons() & Qt::RightButton) buttons_ |= 2;
    if (event->buttons() & Qt::MiddleButton) buttons_ |= 4;
    pointerKind_ = PointerKind::mouse;
    pressLocal_ = lastLocal_ = event->position();
    dragging_ = false;
    lastScale_ = 1;
    event->accept();
}

void QuorVanelViewport::mouseMoveEvent(QMouseEvent* event) {
    // A move with no button held is a hover, reported in physical pixels and never a drag.
    if (event->buttons() == Qt::NoButton) {
        if (hover_) hover_(event->position() * ratio());
        return;
    }
    // Until the press has moved the drag distance (Manhattan, logical pixels) it still counts as a
    // click.
    if (!dragging_ && (event->position() - pressLocal_).manhattanLength() < QApplication::startDragDistance()) return;
    dragging_ = true;
    const QPointF delta = event->position() - lastLocal_;
    lastLocal_ = event->position();
    onScaleUpdate(1, 1, event->position(), delta);
}

void QuorVanelViewport::mouseReleaseEvent(QMouseEvent* event) {
    // A release that ends a drag neither taps nor opens the menu.
    if (dragging_) {
        dragging_ = false;
        return;
    }
    // button() is the button just released, so a middle-button click does nothing.
    if (event->button() == Qt::LeftButton) {
        reportFailure(onTap(event->position(), event->modifiers()), "tap");
    } else if (event->button() == Qt::RightButton) {
        reportFailure(onContext(event->position(), event->globalPosition().toPoint()), "context tap");
    }
}

void QuorVanelViewport::wheelEvent(QWheelEvent* event) {
    event->accept();
    const int delta = event->angleDelta().y();
    // Horizontal-only wheel motion gives a zero vertical delta and is ignored.
    if (delta == 0 || !controller_) return;
    // Qt's positive delta turns the wheel away from the user, that is scrolling up: move closer.
    const double factor = delta > 0 ? 1 / kWheelZoom : kWheelZoom;
    const QPointF at = event->position() * ratio();
    reportFailure(controller_->zoomAt(factor, at.x(), at.y()), "wheel zoom");
}

void QuorVanelViewport::leaveEvent(QEvent*) {
    if (hover_) hover_(std::nullopt);
}

bool QuorVanelViewport::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            return handleTouch(static_cast<QTouchEvent*>(event));
        default:
            return QWidget::event(event);
    }
}

// Touch input never reaches the mouse handlers: every touch event is consumed here and drives the
// same gestures from the fingers' centroid.
bool QuorVanelViewport::handleTouch(QTouchEvent* event) {
    const auto& points = event->points();
    QPointF focal;
    for (const auto& p : points) focal += p.position();
    if (!points.isEmpty()) focal /= double(points.size());
    double span = 0;
    // The span is the mean distance of the fingers from the centroid; the pinch scale compares it
    // with the span at the gesture's start.
    for (const auto& p : points) span += QLineF(focal, p.position()).length();
    if (!points.isEmpty()) span /= double(points.size());

    if (event->type() == QEvent::TouchBegin) {
        pointerKind_ = PointerKind::touch;
        buttons_ = 0;
        pressLocal_ = lastLocal_ = focal;
        touchPointCount_ = int(points.size());
        touchStartSpan_ = span;
        touchMoved_ = false;
        lastScale_ = 1;
        longPress_.start();
    } else if (event->type() == QEvent::TouchUpdate) {
        // Resetting the baselines keeps scale and delta from jumping when the finger count
        // changes.
        if (int(points.size()) != touchPointCount_) {
            // A finger came or went: the gesture continues from here.
            touchPointCount_ = int(points.size());
            touchStartSpan_ = span;
            lastScale_ = 1;
            lastLocal_ = focal;
        }
        // Any second finger counts as movement at once, so multi-finger touches never tap or
        // long-press.
        if ((focal - pressLocal_).manhattanLength() >= QApplication::startDragDistance() || points.size() > 1)
            touchMoved_ = true;
        if (touchMoved_) {
            longPress_.stop();
            // Two fingers 100 pixels apart have span 50; spread to 150 apart they have span 75,
            // giving scale 1.5.
            const double scale = touchStartSpan_ > 0 && points.size() > 1 ? span / touchStartSpan_ : 1;
            onScaleUpdate(int(points.size()), scale, focal, focal - lastLocal_);
            lastLocal_ = focal;
        }
    } else {
        // A tap needs an ended (not cancelled), unmoved, single-finger touch whose long-press
        // timer had not yet fired.
        const bool wasTap = event->type() == QEvent::TouchEnd && !touchMoved_ && touchPointCount_ == 1 &&
                            longPress_.isActive();
        longPress_.stop();
        touchPointCount_ = 0;
        if (wasTap) reportFailure(onTap(pressLocal_, event->modifiers()), "tap");
    }
    event->accept();
    return true;
}

}  // namespace qv
