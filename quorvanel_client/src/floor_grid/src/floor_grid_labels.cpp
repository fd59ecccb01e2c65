/*
 * Keeps the floor grid's ship-side words on screen over the viewport. `setInputs` stores the
 * scene, grid and bow, moves the camera connection to a new controller, and calls `refresh` when
 * something that moves the words has changed; every camera revision calls `refresh` as well.
 * `refresh` asks the controller to project each word's point and keeps the answer only when it
 * belongs to the newest generation and the widget still exists. `paintEvent` then draws the stored
 * words with `paintLabels`.
 */
#include "floor_grid/floor_grid_labels.h"

#include <l10n/tr.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace qv {

namespace {

// ARGB of the box behind each word.
constexpr QRgb kBoxColour = 0x8C101418;
// Absolute spacing added between letters, applied to each word's font.
constexpr double kLetterSpacing = 1.6;

}  // namespace

FloorGridLabels::FloorGridLabels(FloorGridLabelStyle style, QWidget* parent)
    : QWidget(parent), style_(std::move(style)) {
    setObjectName(QStringLiteral("floor-grid-labels"));
    // Lets pointer input pass through to the viewport underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
}

void FloorGridLabels::setInputs(QuorVanelViewportController* controller, const ModelScene* scene,
                                std::optional<FloorGrid> grid, std::optional<BowAxis> bow) {
    // The scene pointer is replaced on every call; the next refresh reads it.
    scene_ = scene;
    const bool controllerChanged = controller != controller_.data();
    // Grids are compared by key, so a change of line width alone does not project again.
    const auto keyOf = [](const std::optional<FloorGrid>& g) {
        return g ? std::optional(g->key()) : std::nullopt;
    };
    const bool gridChanged = keyOf(grid) != keyOf(grid_) || bow != bow_;
    grid_ = std::move(grid);
    bow_ = bow;
    if (controllerChanged) {
        // Removes the old controller's connection so its camera changes no longer reach this
        // widget.
        disconnect(cameraConnection_);
        controller_ = controller;
        // With a null controller no connection is made.
        if (controller)
            cameraConnection_ = connect(controller, &QuorVanelViewportController::cameraRevisionChanged, this,
                                        [this] { refresh(); });
    }
    if (controllerChanged || gridChanged) refresh();
}

QCoro::Task<> FloorGridLabels::refresh() {
    const std::vector<FloorGridLabel> labels = grid_ ? grid_->labels(bow_) : std::vector<FloorGridLabel>();
    // The generation is taken before the await; a later refresh raises it, which marks this answer
    // as stale.
    const int generation = ++generation_;
    // Notices whether the widget was destroyed while the projection was pending.
    QPointer<FloorGridLabels> self(this);
    QPointer<QuorVanelViewportController> controller = controller_;
    std::vector<std::vector<Vec3d>> loops;
    loops.reserve(labels.size());
    for (const FloorGridLabel& label : labels)
        loops.push_back({scene_ ? scene_->toScene(label.pointMm) : label.pointMm});
    std::vector<std::vector<ScreenPoint>> projected;
    if (controller && !loops.empty()) {
        try {
            std::vector<bool> closed(loops.size(), false);
            projected = co_await controller->projectLoops(std::move(loops), std::move(closed));
        } catch (...) {
            co_return;  // a failed projection keeps the words drawn last
        }
    } else if (!loops.empty()) {
        // Without a controller the words drawn last are kept. When there are no words, this branch
        // is skipped, and the empty answer below clears the shown list.
        co_return;
    }
    // An answer with a different number of loops than words is dropped.
    if (!self || generation != generation_ || projected.size() != labels.size()) co_return;
    std::vector<ScreenLabel> shown;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (projected[i].empty()) continue;  // behind the camera
        // The first point of each loop holds its x and y in physical pixels.
        shown.push_back({labels[i].text, QPointF(projected[i][0][0], projected[i][0][1]), labels[i].bow});
    }
    // An unchanged list sends no signal and asks for no repaint.
    if (shown == screenLabels_) co_return;
    screenLabels_ = std::move(shown);
    emit screenLabelsChanged();
    update();
}

void FloorGridLabels::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintLabels(painter, size(), screenLabels_, devicePixelRatioF(), style_);
}

void FloorGridLabels::paintLabels(QPainter& painter, QSize size, const std::vector<ScreenLabel>& labels,
                                  double ratio, const FloorGridLabelStyle& style) {
    painter.save();
    painter.setClipRect(QRect(QPoint(0, 0), size));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A non-positive ratio counts as 1, which avoids dividing by zero.
    const double scale = ratio > 0 ? ratio : 1;
    for (const ScreenLabel& label : labels) {
        QFont font = style.font;
        font.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing);
        font.setWeight(label.bow ? QFont::Bold : QFont::Medium);
        QColor colour = label.bow ? style.bowColour : QColor(Qt::white);
        if (!label.bow) colour.setAlphaF(0.7f);
        // Translated only when painted; the stored text stays as given.
        const QString text = qv::tr(label.text);
        const QFontMetricsF metrics(font);
        const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
        const QPointF centre = label.positionPx / scale;
        // The box adds 7 px on each side and 3 px above and below the text.
        const QSizeF boxSize(textSize.width() + 14, textSize.height() + 6);
        const QRectF box(centre - QPointF(boxSize.width() / 2, boxSize.height() / 2), boxSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(kBoxColour));
        painter.drawRoundedRect(box, 9, 9);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QRectF(centre - QPointF(textSize.width() / 2, textSize.height() / 2), textSize),
                         Qt::AlignCenter, text);
    }
    // Restores the caller's painter state, including the clip and render hints.
    painter.restore();
}

}  // namespace qv
