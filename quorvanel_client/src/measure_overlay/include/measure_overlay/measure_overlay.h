#pragma once

#include <measure/measure_session.h>
#include <measure_overlay/hover_preview.h>
#include <measure_overlay/measure_items.h>
#include <scene/model_scene.h>
#include <viewport/quorvanel_viewport_controller.h>

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace qv {

// The measurements drawn over the 3D viewport: finished ones with their labels, the input of the one
// under way and the hover preview of the active tool. Geometry is kept in model millimetres; after
// every change of the session, of the hover preview or of the camera the overlay sends all its points
// to the viewport in one projection query and paints the screen points it gets back. An answer is
// taken only while no newer projection has started and it holds one loop per loop sent; otherwise
// the last drawing stays. Ignores the pointer. UI thread.
class MeasureOverlay : public QWidget {
    Q_OBJECT
public:
    explicit MeasureOverlay(measure_overlay::PaintStyle style, QWidget* parent = nullptr);

    // The inputs, given at every refresh of the screen. Another controller, session or hover value
    // moves the listeners to them and projects again; a new scene alone only takes effect at the next
    // projection. The scene, session and hover value must outlive the widget or the next call.
    void setInputs(QuorVanelViewportController* controller, const ModelScene* scene, MeasureSession* session,
                   HoverPreviewValue* hover);

    const std::vector<measure_overlay::Item>& items() const { return items_; }
    const measure_overlay::ItemProjections& projections() const { return projections_; }
    // Raised by one at the start of every projection.
    int generation() const { return generation_; }

signals:
    // A projection's answer replaced the drawing.
    void drawingChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> refresh();

    measure_overlay::PaintStyle style_;
    QPointer<QuorVanelViewportController> controller_;
    const ModelScene* scene_ = nullptr;
    QPointer<MeasureSession> session_;
    QPointer<HoverPreviewValue> hover_;
    std::vector<QMetaObject::Connection> connections_;
    std::vector<measure_overlay::Item> items_;
    measure_overlay::ItemProjections projections_;
    QImage layer_;  // the drawing of many items, kept for the next paint
    int generation_ = 0;
};

}  // namespace qv
