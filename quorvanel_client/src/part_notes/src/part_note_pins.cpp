/*
 * Draws the note pins as capsules standing on stems over their projected anchors, and passes taps
 * on them to an open callback while the rest of the pointer goes to the widget below. Showing the
 * layer, a camera revision change on the listened controller, or setInputs on a visible layer
 * calls startRefresh, which runs refresh. refresh bumps generation_, sends one projectLoops
 * request with a one-point loop per pin, and stores placed_ from a current answer of the right
 * size. applyHitArea then rebuilds rects_ through layoutPins and sets the mask from hitArea.
 * placed_ and rects_ share indices, which paintEvent and pinAt rely on.
 */
#include "part_notes/part_note_pins.h"

#include <icons/font_icon.h>
#include <scene/model_scene.h>
#include <viewport/quorvanel_viewport_controller.h>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace qv {

namespace {

// Sizes are in logical pixels. A capsule's bottom edge sits kDot / 2 + kStem = 3 + 9 = 12 above
// its anchor (integer division).
constexpr int kCapsuleHeight = 26;
constexpr int kStem = 9;
constexpr int kDot = 7;
constexpr int kShadow = 3;
const QColor kInk(0x1F, 0x1F, 0x1F);

QFont labelFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont badgeFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(10);
    f.setWeight(QFont::Bold);
    return f;
}

}  // namespace

// Before any answer placed_ is empty, so applyHitArea leaves the whole layer transparent to the
// mouse.
PartNotePins::PartNotePins(QuorVanelViewportController* controller, const ModelScene* scene,
                           std::vector<PinInfo> pins, Open open, QWidget* parent)
    : QWidget(parent), scene_(scene), pins_(std::move(pins)), open_(std::move(open)) {
    setObjectName(QStringLiteral("note-pins"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    listen(controller);
    applyHitArea();
}

PartNotePins::~PartNotePins() {
    // Disconnects here so no camera change reaches startRefresh once this object's destruction has
    // begun.
    QObject::disconnect(cameraConnection_);
}

void PartNotePins::listen(QuorVanelViewportController* controller) {
    // Same controller and still connected: a second connect would add a second connection, and
    // each camera change would then start two refreshes.
    if (controller_ == controller && cameraConnection_) return;
    QObject::disconnect(cameraConnection_);
    controller_ = controller;
    // With a null controller nothing is connected, and refresh returns without a query.
    if (controller)
        cameraConnection_ = connect(controller, &QuorVanelViewportController::cameraRevisionChanged, this,
                                    &PartNotePins::startRefresh);
}

void PartNotePins::setInputs(QuorVanelViewportController* controller, const ModelScene* scene,
                             std::vector<PinInfo> pins) {
    listen(controller);
    scene_ = scene;
    pins_ = std::move(pins);
    // A hidden layer waits for showEvent, which refreshes.
    if (isVisible()) startRefresh();
}

QString PartNotePins::label(const QString& text) {
    // Worked: forty characters on one line give their first 27 plus the ellipsis, 28 in all.
    // Exactly 28 characters are kept whole, and blank text gives an empty string.
    const QString trimmed = text.trimmed();
    const qsizetype end = trimmed.indexOf(QLatin1Char('\n'));
    const QString line = (end < 0 ? trimmed : trimmed.left(end)).trimmed();
    if (line.size() > 28) return line.left(27) + QStringLiteral("…");
    return line;
}

bool PartNotePins::compact() const {
    // Uses the top-level window's width, not the layer's. Width 699 is compact and 700 is not; 15
    // placed pins are compact and 14 are not.
    return window()->width() < kCompactBelow || static_cast<int>(placed_.size()) > kCompactAbove;
}

void PartNotePins::startRefresh() {
    // The wrapper below awaits the task only to catch a thrown failure, and the wrapper's own task
    // is discarded.
    QCoro::Task<> running = refresh();
    // Nothing to wait for: a refresh ends by placing the pins, or by dropping a stale answer.
    [](QCoro::Task<> task) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (const std::exception&) {
            // A viewport that fails a query leaves the pins where they were.
        }
    }(std::move(running));
}

QCoro::Task<> PartNotePins::refresh() {
    // The generation is taken before the controller check, so even a refresh that ends early turns
    // every answer still pending into a stale one.
    const int generation = ++generation_;
    if (!controller_) co_return;
    std::vector<std::vector<Vec3d>> loops;
    loops.reserve(pins_.size());
    for (const PinInfo& pin : pins_) {
        // Without a scene, millimetres become metres: {1000, 2000, -500} gives {1, 2, -0.5}.
        const Vec3d at = scene_ ? scene_->toScene(pin.atMm)
                                : Vec3d{pin.atMm[0] / 1000, pin.atMm[1] / 1000, pin.atMm[2] / 1000};
        loops.push_back({at});
    }
    // Each pin is an open loop of its single anchor, so the answer holds one point list per pin in
    // the same order.
    std::vector<bool> closed(loops.size(), false);
    // Keeps the pins as sent, so answers pair with these even if pins_ is replaced during the
    // wait.
    const std::vector<PinInfo> asked = pins_;
    // Checked first after the await: if the layer was destroyed, isVisible and generation_ must
    // not be read.
    QPointer<PartNotePins> self(this);
    QCoro::Task<std::vector<std::vector<ScreenPoint>>> projecting =
        controller_->projectLoops(std::move(loops), std::move(closed));
    const std::vector<std::vector<ScreenPoint>> answer = co_await std::move(projecting);
    // Stale: the layer went away or is hidden, or a later refresh was started meanwhile.
    if (!self || !isVisible() || generation != generation_) co_return;
    // A reply that does not answer every pin keeps the old placement.
    if (answer.size() != asked.size()) co_return;
    // An empty point list means the anchor did not project, for example behind the camera. Only
    // the first point of a list is used.
    std::vector<std::pair<PinInfo, ScreenPoint>> placed;
    for (std::size_t i = 0; i < asked.size(); ++i)
        if (!answer[i].empty()) placed.emplace_back(asked[i], answer[i].front());
    // Nothing was placed before and nothing is now: no layout, repaint or signal.
    if (placed.empty() && placed_.empty()) co_return;
    placed_ = std::move(placed);
    applyHitArea();
    update();
    emit placedChanged();
}

QPointF PartNotePins::anchorOf(int index) const {
    // The answer is in physical pixels; dividing by the device pixel ratio gives logical ones. For
    // example, {800, 600} at ratio 2 is {400, 300}, and a ratio that is not positive is taken as
    // 1.
    const ScreenPoint& point = placed_[static_cast<std::size_t>(index)].second;
    const double ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    return {point[0] / ratio, point[1] / ratio};
}

QRect PartNotePins::pinRect(int index) const {
    // Out-of-range indices, including the -1 that pinAt uses for a miss, give an empty rectangle.
    if (index < 0 || index >= static_cast<int>(rects_.size())) return {};
    return rects_[static_cast<std::size_t>(index)];
}

// Fills rects_ in placed_ order from the current fonts and compact mode. It must run after every
// change of placed_ so the indices stay matched.
void PartNotePins::layoutPins() {
    rects_.clear();
    rects_.reserve(placed_.size());
    const bool small = compact();
    laidOutCompact_ = small;
    const QFontMetrics labels(labelFont(font()));
    const QFontMetrics badges(badgeFont(font()));
    for (int i = 0; i < static_cast<int>(placed_.size()); ++i) {
        const PinInfo& pin = placed_[static_cast<std::size_t>(i)].first;
        // Width is left padding, the 16-pixel icon and right padding. Compact mode leaves out the
        // label but keeps the badge: a 6-pixel gap plus at least 18.
        int width = 8 + 16 + 8;
        if (!small) {
            const QString text = label(pin.text);
            if (!text.isEmpty()) width += 6 + labels.horizontalAdvance(text);
        }
        if (pin.count > 1)
            width += 6 + std::max(18, badges.horizontalAdvance(QString::number(pin.count)) + 10);
        const QPointF anchor = anchorOf(i);
        // Worked: anchor (400, 300) gives bottom 300 - 3 - 9 = 288, and a capsule starting at y
        // 262, 26 high, centred on x 400.
        const int bottom = static_cast<int>(std::lround(anchor.y())) - kDot / 2 - kStem;
        rects_.emplace_back(static_cast<int>(std::lround(anchor.x())) - width / 2, bottom - kCapsuleHeight,
                            width, kCapsuleHeight);
    }
}

// Each icon is rendered once per name, at the device pixel ratio of its first request, and reused
// on every paint.
const QPixmap& PartNotePins::iconPixmap(const QString& name) {
    auto it = icons_.find(name);
    if (it == icons_.end()) {
        QPixmap pixmap = fontIcon(name, kInk, 16).pixmap(QSize(16, 16), devicePixelRatioF());
        it = icons_.insert(name, pixmap);
    }
    return it.value();
}

QRegion PartNotePins::hitArea() const {
    // Unions of many rectangles are merged pairwise, so hundreds of pins stay cheap.
    std::vector<QRegion> parts;
    parts.reserve(rects_.size());
    for (int i = 0; i < static_cast<int>(rects_.size()); ++i) {
        const QRect capsule = rects_[static_cast<std::size_t>(i)];
        const QPoint anchor = anchorOf(i).toPoint();
        // The capsule is grown by the shadow margin, with one more pixel at the bottom, to cover
        // the shadow that is drawn 2 pixels lower.
        QRegion pin(capsule.adjusted(-kShadow, -kShadow, kShadow, kShadow + 1));
        // A strip 2 * kDot wide, from the capsule's bottom to kDot below the anchor, covers the
        // stem and dot.
        pin += QRect(anchor.x() - kDot, capsule.bottom(), 2 * kDot, anchor.y() - capsule.bottom() + kDot);
        parts.push_back(std::move(pin));
    }
    if (parts.empty()) return {};
    // Each round halves the list and carries an odd last region over. 500 pins take 9 rounds
    // instead of 499 unions into one growing region.
    while (parts.size() > 1) {
        std::vector<QRegion> merged;
        merged.reserve(parts.size() / 2 + 1);
        for (std::size_t i = 0; i + 1 < parts.size(); i += 2) merged.push_back(parts[i] | parts[i + 1]);
        if (parts.size() % 2) merged.push_back(parts.back());
        parts = std::move(merged);
    }
    // Clipped to the layer, so pins partly off it do not extend the mask.
    return parts.front() & rect();
}

void PartNotePins::applyHitArea() {
    layoutPins();
    // Everywhere but on the pins the pointer reaches the viewport below.
    const QRegion area = hitArea();
    // With no pins the mask is cleared and the whole layer passes the pointer through.
    if (area.isEmpty()) {
        clearMask();
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
    } else {
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        setMask(area);
    }
}

void PartNotePins::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startRefresh();
}

void PartNotePins::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize can change compact mode and the rectangle the hit area is clipped to, so both are
    // redone.
    applyHitArea();
}

int PartNotePins::pinAt(const QPoint& point) const {
    // The pins drawn last lie on top.
    for (int i = static_cast<int>(placed_.size()) - 1; i >= 0; --i)
        if (pinRect(i).contains(point)) return i;
    return -1;
}

void PartNotePins::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton ? pinAt(event->position().toPoint()) : -1;
    if (pressed_ < 0) event->ignore();
}

void PartNotePins::mouseReleaseEvent(QMouseEvent* event) {
    const int index = pinAt(event->position().toPoint());
    const int pressed = pressed_;
    pressed_ = -1;
    // A tap opens a part only when press and release hit the same pin; any other release is
    // ignored too.
    if (index < 0 || index != pressed) {
        event->ignore();
        return;
    }
    if (open_) open_(placed_[static_cast<std::size_t>(index)].first.object);
}

void PartNotePins::paintEvent(QPaintEvent*) {
    // The window's width decides compact mode too: lay out again when it changed.
    if (compact() != laidOutCompact_) applyHitArea();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Draws in the mode rects_ was laid out in, so the text and badge fit the capsule widths.
    const bool small = laidOutCompact_;
    for (int i = 0; i < static_cast<int>(placed_.size()); ++i) {
        const PinInfo& pin = placed_[static_cast<std::size_t>(i)].first;
        const QColor colour = QColor::fromRgb(pin.rgb);
        const QRect capsule = pinRect(i);
        const QPointF anchor = anchorOf(i);
        // Stem and dot mark the anchor.
        p.setPen(QPen(colour, 2));
        // The stem runs from the capsule's bottom edge to the top of the dot.
        p.drawLine(QPointF(anchor.x(), capsule.bottom()), QPointF(anchor.x(), anchor.y() - kDot / 2.0));
        p.setPen(QPen(kInk, 1));
        p.setBrush(colour);
        p.drawEllipse(anchor, kDot / 2.0, kDot / 2.0);
        // The capsule, raised with a soft shadow and a thin dark outline.
        const double radius = kCapsuleHeight / 2.0;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 70));
        // The shadow is the same rounded shape in translucent black, 2 pixels lower.
        p.drawRoundedRect(QRectF(capsule).translated(0, 2), radius, radius);
        p.setPen(QPen(QColor(0, 0, 0, 150), 1));
        p.setBrush(colour);
        // Inset by half a pixel so the 1-pixel outline falls on whole pixels.
        p.drawRoundedRect(QRectF(capsule).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        int x = capsule.x() + 8;
        p.drawPixmap(QRect(x, capsule.y() + (kCapsuleHeight - 16) / 2, 16, 16),
                     iconPixmap(pin.done ? QStringLiteral("check_circle_outline") : pin.icon));
        x += 16;
        if (!small) {
            const QString text = label(pin.text);
            if (!text.isEmpty()) {
                p.setFont(labelFont(font()));
                p.setPen(kInk);
                const int w = QFontMetrics(p.font()).horizontalAdvance(text);
                // The 6-pixel gap and the label's advance match the widths added in layoutPins.
                p.drawText(QRect(x + 6, capsule.y(), w + 1, kCapsuleHeight), Qt::AlignVCenter | Qt::AlignLeft,
                           text);
                x += 6 + w;
            }
        }
        if (pin.count > 1) {
            p.setFont(badgeFont(font()));
            const QString n = QString::number(pin.count);
            // Uses the same width formula as layoutPins. The 18-high badge is centred, (26 - 18) /
            // 2 = 4 below the capsule top.
            const int w = std::max(18, QFontMetrics(p.font()).horizontalAdvance(n) + 10);
            const QRect badge(x + 6, capsule.y() + (kCapsuleHeight - 18) / 2, w, 18);
            p.setPen(Qt::NoPen);
            p.setBrush(kInk);
            p.drawRoundedRect(badge, 9, 9);
            p.setPen(colour);
            p.drawText(badge, Qt::AlignCenter, n);
        }
    }
}

}  // namespace qv
