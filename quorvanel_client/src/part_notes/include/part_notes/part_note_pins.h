#pragma once

// Pins over the 3D viewport at the visible parts that have notes still in work. Each pin shows the
// kind and the first line of the newest note on the part, a tick when all its notes are done and
// the number of notes when there is more than one; a tap on a pin opens that part's notes.
// The layer fills the viewport, projects every pin's anchor with one project-loops query per refresh
// and follows the camera revision; it takes the pointer only on the pins. UI thread.

#include <viewport/viewport_types.h>

#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QMetaObject>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class ModelScene;
class QuorVanelViewportController;

struct PinInfo {
    std::array<double, 3> atMm{};  // anchor in model millimetres
    int count = 1;                 // notes on the part that are not approved
    bool done = false;             // all of them done
    QString icon;                  // icon-font name of the newest note's kind
    std::string object;            // the part's UUID
    QRgb rgb = 0xFFE9A8;           // pin colour by the newest note's kind
    QString text;                  // the newest note's text
    bool operator==(const PinInfo&) const = default;
};

class PartNotePins : public QWidget {
    Q_OBJECT
public:
    using Open = std::function<void(const std::string& object)>;

    static constexpr int kCompactBelow = 700;  // window width in logical pixels
    static constexpr int kCompactAbove = 14;   // placed pins

    PartNotePins(QuorVanelViewportController* controller, const ModelScene* scene, std::vector<PinInfo> pins,
                 Open open, QWidget* parent = nullptr);
    ~PartNotePins() override;

    // New inputs from the viewer: listens to the new controller's camera and refreshes.
    void setInputs(QuorVanelViewportController* controller, const ModelScene* scene,
                   std::vector<PinInfo> pins);
    const std::vector<PinInfo>& pins() const { return pins_; }

    // The first line of the trimmed text, trimmed again; beyond 28 characters its first 27 and "…".
    static QString label(const QString& text);

    // The pins placed by the latest used projection with their points in physical pixels.
    const std::vector<std::pair<PinInfo, ScreenPoint>>& placed() const { return placed_; }
    int generation() const { return generation_; }
    bool compact() const;
    // The capsule of placed pin `index` [note-pin-index] in logical pixels, or an empty rectangle.
    QRect pinRect(int index) const;
    // Where the layer takes the pointer: the pins (capsule, stem and dot); empty without pins.
    QRegion hitArea() const;

    // Projects the pins again; only the answer of the latest refresh is used.
    QCoro::Task<> refresh();

signals:
    // After each change of the placement (and of the hit area with it).
    void placedChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void listen(QuorVanelViewportController* controller);
    void startRefresh();
    void applyHitArea();
    // Lays out the placed pins' capsules (after a placement, a resize or a change of compact mode).
    void layoutPins();
    const QPixmap& iconPixmap(const QString& name);
    int pinAt(const QPoint& point) const;
    QPointF anchorOf(int index) const;

    QPointer<QuorVanelViewportController> controller_;
    QMetaObject::Connection cameraConnection_;
    const ModelScene* scene_ = nullptr;
    std::vector<PinInfo> pins_;
    Open open_;
    std::vector<std::pair<PinInfo, ScreenPoint>> placed_;
    int generation_ = 0;
    int pressed_ = -1;
    std::vector<QRect> rects_;  // capsule of each placed pin, logical pixels
    bool laidOutCompact_ = false;
    QHash<QString, QPixmap> icons_;
};

}  // namespace qv
