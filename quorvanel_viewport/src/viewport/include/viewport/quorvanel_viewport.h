#pragma once

#include "viewport/quorvanel_viewport_controller.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QTouchEvent;

namespace embedding {
class TextureRegistrar;
class TextureView;
}  // namespace embedding

namespace qv {

// The on-screen element of one 3D viewport. It creates its controller at its own size in physical
// pixels once it has one, shows the plug-in's texture, and turns pointer input into camera calls,
// picks and selections; what a selection means is left to the owner's callbacks.
// Positions handed to the controller and to `onMeasureTap`/`onHover` are physical pixels (logical
// position x device pixel ratio); `onContext` gets a global logical position for placing a menu.
// Thread: UI thread.
class QuorVanelViewport : public QWidget {
    Q_OBJECT
public:
    // Creates the viewport's controller at a size in physical pixels.
    using ControllerFactory =
        std::function<QCoro::Task<std::unique_ptr<QuorVanelViewportController>>(int width, int height)>;

    struct Callbacks {
        std::function<void(QuorVanelViewportController*)> onReady;
        std::function<void(std::int64_t pickedId)> onSelectionChanged;
        std::function<void(QPoint globalPosition, std::int64_t pickedId)> onContext;
        std::function<void(const QString& error)> onError;
    };
    using MeasureTap = std::function<QCoro::Task<>(int x, int y)>;
    using Hover = std::function<void(std::optional<QPointF> physicalPosition)>;

    QuorVanelViewport(ControllerFactory factory, embedding::TextureRegistrar* textures, Callbacks callbacks,
                      QWidget* parent = nullptr);
    // Disposes the controller (not waited for).
    ~QuorVanelViewport() override;

    // Taps add to or remove from the selection instead of replacing it.
    void setMultiSelect(bool on) { multiSelect_ = on; }
    // While set (a measuring tool is active), taps go here instead of selecting.
    void setMeasureTap(MeasureTap measureTap) { measureTap_ = std::move(measureTap); }
    void setHover(Hover hover) { hover_ = std::move(hover); }

    QuorVanelViewportController* controller() const { return controller_.get(); }
    // The shown error of a failed creation; empty otherwise.
    const QString& error() const { return error_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class PointerKind { mouse, touch };

    double ratio() const;
    void layoutViewport();
    QCoro::Task<> createController();
    // `modifiers` is the keyboard state at the moment of the tap.
    QCoro::Task<> onTap(QPointF local, Qt::KeyboardModifiers modifiers);
    QCoro::Task<> onContext(QPointF local, QPoint global);
    void onScaleUpdate(int pointerCount, double scale, QPointF focalLocal, QPointF focalDeltaLocal);
    bool handleTouch(QTouchEvent* event);

    ControllerFactory factory_;
    embedding::TextureRegistrar* textures_;
    Callbacks callbacks_;
    MeasureTap measureTap_;
    Hover hover_;
    bool multiSelect_ = false;

    std::unique_ptr<QuorVanelViewportController> controller_;
    embedding::TextureView* textureView_ = nullptr;
    bool creating_ = false;
    QString error_;
    QSize size_{0, 0};

    // The pointer gesture in progress.
    int buttons_ = 0;  // bit 1 secondary, bit 2 middle, as remembered at pointer down
    PointerKind pointerKind_ = PointerKind::mouse;
    QPointF pressLocal_;
    QPointF lastLocal_;
    bool dragging_ = false;
    double lastScale_ = 1;
    double touchStartSpan_ = 0;
    int touchPointCount_ = 0;
    bool touchMoved_ = false;
    QTimer longPress_;
};

}  // namespace qv
