#pragma once

#include <floor_grid/floor_grid.h>

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class QPainter;

namespace qv {

// How the ship-side words look: the app's medium label font and the colour of the bow word.
struct FloorGridLabelStyle {
    QFont font;
    QColor bowColour;
};

// The ship-side words of the floor grid drawn over the viewport. It projects the grid's four label
// points through the viewport after every camera change and paints each word on a dark box; words
// whose point lies behind the camera are left out. Ignores the pointer. Answers overtaken by a newer
// projection are dropped, so only the newest camera position is drawn. UI thread.
class FloorGridLabels : public QWidget {
    Q_OBJECT
public:
    // One projected word: its Turkish text, its position in physical pixels of the viewport.
    struct ScreenLabel {
        QString text;
        QPointF positionPx;
        bool bow = false;
        bool operator==(const ScreenLabel&) const = default;
    };

    explicit FloorGridLabels(FloorGridLabelStyle style, QWidget* parent = nullptr);

    // The inputs, given at every refresh of the screen. A new controller moves the camera listener to
    // it and projects again; otherwise only another grid (by key) or bow projects again. The scene
    // must outlive the widget or the next call.
    void setInputs(QuorVanelViewportController* controller, const ModelScene* scene,
                   std::optional<FloorGrid> grid, std::optional<BowAxis> bow);

    const std::vector<ScreenLabel>& screenLabels() const { return screenLabels_; }
    // Raised by one at the start of every projection.
    int generation() const { return generation_; }

    // Paints the words: each translated, centred on its position (physical pixels divided by `ratio`)
    // on a rounded dark box. The canvas is clipped to `size` (logical pixels).
    static void paintLabels(QPainter& painter, QSize size, const std::vector<ScreenLabel>& labels,
                            double ratio, const FloorGridLabelStyle& style);

signals:
    // The drawn words changed (after a projection's answer was taken).
    void screenLabelsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> refresh();

    FloorGridLabelStyle style_;
    QPointer<QuorVanelViewportController> controller_;
    QMetaObject::Connection cameraConnection_;
    const ModelScene* scene_ = nullptr;
    std::optional<FloorGrid> grid_;
    std::optional<BowAxis> bow_;
    std::vector<ScreenLabel> screenLabels_;
    int generation_ = 0;
};

}  // namespace qv
