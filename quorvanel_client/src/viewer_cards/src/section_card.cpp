/*
 * Shows a card with a fixed width of 280 that edits a list of at most kMaxPlanes section cuts. The
 * card keeps a copy of its inputs (cuts, box, reference, bow axis) and never changes that copy
 * itself. Each control builds a changed list of cuts and passes it to actions_.setSections; the
 * display changes only when setInputs delivers new inputs. setInputs rebuilds every block when the
 * number of cuts changes and otherwise refreshes each block with showBlock, which writes the
 * values with signals blocked so the refresh sends nothing back. Each block holds an axis switch,
 * a position slider over the box along the cut's axis, turn and tilt sliders, a caption for the
 * hidden side, and buttons for step, drawing, flip and remove.
 */
#include <icons/font_icon.h>
#include <l10n/number_text.h>
#include <l10n/tr.h>
#include <section_drawing/drawing_frame.h>
#include <viewer_cards/section_card.h>

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr int kColumnWidth = 280;
constexpr int kDividerHeight = 14;
// A fixed label width keeps the turn and tilt sliders aligned with each other.
constexpr int kAngleLabelWidth = 92;
constexpr int kCompactIcon = 20;
const char* const kAxisLetters[3] = {"X", "Y", "Z"};

// The index is clamped to 0..2, so a value out of range reads as X or Z.
QString axisLetter(int axis) {
    return QLatin1String(kAxisLetters[std::clamp(axis, 0, 2)]);
}

// The turn and tilt axes of a cut's axis: the two others in increasing order.
std::pair<int, int> slopeAxes(int axis) {
    // Example: for a Y cut, the turn label names X and the tilt label names Z.
    switch (axis) {
        case 0:
            return {1, 2};
        case 1:
            return {0, 2};
        default:
            return {0, 1};
    }
}

// lround rounds halves away from zero: 2.5 becomes 3 and −2.5 becomes −3.
QString wholeDegrees(double degrees) {
    return QString::number(std::lround(degrees));
}

// "12.50 m", never "-0.00 m".
QString metresText(double positionMm) {
    // Example: 12500 mm gives "12.50 m"; −3 mm formats as "-0.00" and is shown as "0.00 m".
    QString text = QString::number(positionMm / 1000.0, 'f', 2);
    if (text == QStringLiteral("-0.00")) text = QStringLiteral("0.00");
    return text + QStringLiteral(" m");
}

// showBlock passes the result through qv::tr. Example: a turn of 14.6° about X shows its axis
// letter X and 15°.
QString angleLabelText(int slopeAxis, double degrees) {
    return QStringLiteral("Eğim ") + axisLetter(slopeAxis) + QStringLiteral(": ") + wholeDegrees(degrees) +
           QStringLiteral("°");
}

// The untranslated tooltip is kept in "tr-tooltip" so that changeEvent can translate it again
// after a language change.
QToolButton* compactButton(QWidget* parent, const QString& key, const char* icon, const char* toolTip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(key);
    button->setIcon(
        fontIcon(QLatin1String(icon), parent->palette().color(QPalette::WindowText), kCompactIcon));
    button->setIconSize(QSize(kCompactIcon, kCompactIcon));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setProperty("tr-tooltip", QString::fromUtf8(toolTip));
    button->setToolTip(qv::tr(toolTip));
    button->setAccessibleName(qv::tr(toolTip));
    return button;
}

QSlider* slider(QWidget* parent, const QString& key, int minimum, int maximum) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(key);
    slider->setRange(minimum, maximum);
    slider->setSingleStep(1);
    // The page step is a twentieth of the range and at least 1; for example, a range of 0..1000
    // gives 50.
    slider->setPageStep(std::max(1, (maximum - minimum) / 20));
    // The screen keeps the keyboard for its shortcuts.
    slider->setFocusPolicy(Qt::NoFocus);
    return slider;
}

void setSliderValue(QSlider* slider, int value) {
    // The user's drag owns the handle; what the drag set comes back as the same value anyway.
    if (slider->isSliderDown() || slider->value() == value) return;
    // Signals are blocked so that showing a value does not fire valueChanged and send a new list
    // of cuts.
    const QSignalBlocker quiet(slider);
    slider->setValue(value);
}

// Asks copyWith for a copy whose changes set only the position.
SectionCut movedTo(const SectionCut& cut, double positionMm) {
    SectionCut::Changes changes;
    changes.positionMm = positionMm;
    return cut.copyWith(changes);
}

// Asks copyWith for a copy whose changes set only the flipped flag.
SectionCut flippedTo(const SectionCut& cut, bool flipped) {
    SectionCut::Changes changes;
    changes.flipped = flipped;
    return cut.copyWith(changes);
}

// Writes the text only when it differs from the one shown.
void setPlainText(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

}  // namespace

// The card is a scroll area around column_, which holds the blocks, the add button and a stretch.
// The width is fixed, and then the blocks and the add text are built from the first inputs.
SectionCard::SectionCard(SectionCardInputs inputs, SectionCardActions actions, QWidget* parent)
    : QFrame(parent), inputs_(std::move(inputs)), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("section-card"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("section-card-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setFocusPolicy(Qt::NoFocus);
    column_ = new QWidget(scroll_);
    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(0);
    blocksLayout_ = new QVBoxLayout;
    blocksLayout_->setContentsMargins(0, 0, 0, 0);
    blocksLayout_->setSpacing(0);
    column->addLayout(blocksLayout_);
    add_ = new QToolButton(column_);
    add_->setObjectName(QStringLiteral("section-add"));
    add_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add_->setIcon(fontIcon(QStringLiteral("add"), palette().color(QPalette::Highlight), 18));
    add_->setAutoRaise(true);
    add_->setFocusPolicy(Qt::NoFocus);
    // Checks both the limit and the presence of actions_.add, although showAdd also disables the
    // button at the limit.
    connect(add_, &QToolButton::clicked, this, [this] {
        if (inputs_.cuts.size() < std::size_t(kMaxPlanes) && actions_.add) actions_.add();
    });
    column->addSpacing(4);
    column->addWidget(add_, 0, Qt::AlignLeft);
    // Keeps the blocks at the top when the scroll area is taller than its content.
    column->addStretch(1);
    scroll_->setWidget(column_);
    outer->addWidget(scroll_);
    setFixedWidth(kColumnWidth);
    buildBlocks();
    showAdd();
}

void SectionCard::setInputs(SectionCardInputs inputs) {
    // The counts are compared before the move. With the same count, the widgets are kept and their
    // index-bound handlers read the new inputs_.
    const bool rebuild = inputs.cuts.size() != inputs_.cuts.size();
    inputs_ = std::move(inputs);
    if (rebuild) {
        buildBlocks();
    } else {
        for (int i = 0; i < int(blocks_.size()); ++i) showBlock(i);
    }
    showAdd();
}

// Returns null for an index outside the cuts. Every handler looks its cut up here at click time,
// so it always reads the current inputs_.
const SectionCut* SectionCard::cutAt(int index) const {
    if (index < 0 || index >= int(inputs_.cuts.size())) return nullptr;
    return &inputs_.cuts[std::size_t(index)];
}

// Sends a full copy of the list with one cut swapped; inputs_ itself stays as it was until
// setInputs.
void SectionCard::replace(int index, const SectionCut& cut) const {
    if (!cutAt(index) || !actions_.setSections) return;
    std::vector<SectionCut> cuts = inputs_.cuts;
    cuts[std::size_t(index)] = cut;
    actions_.setSections(std::move(cuts));
}

// Returns a label only for a straight cut (turn and tilt exactly 0) when a reference and a bow
// axis are known. showBlock and the step buttons use the same test.
std::optional<QString> SectionCard::place(const SectionCut& cut) const {
    if (!inputs_.reference || !inputs_.bowAxis || cut.turnDeg() != 0 || cut.tiltDeg() != 0)
        return std::nullopt;
    return inputs_.reference->planeLabel(cut.axis(), *inputs_.bowAxis, cut.positionMm());
}

// Without a bow axis, the caption gives the axis letter, ">" or "<" depending on flipped, the
// position and, for a sloped cut, the angles. Example: an unflipped X cut at 12500 mm reads "X >
// 12.50 m" followed by the hidden-part text.
QString SectionCard::hidden(const SectionCut& cut) const {
    const QString position = metresText(cut.positionMm());
    QString slope;
    if (cut.turnDeg() != 0 || cut.tiltDeg() != 0)
        // As the drawing's title writes the same cut: one decimal, so both read "2,2°".
        slope = QStringLiteral(" · eğik ") + oneDecimalText(cut.turnDeg()) + QStringLiteral("° / ") +
                oneDecimalText(cut.tiltDeg()) + QStringLiteral("°");
    if (!inputs_.bowAxis) {
        return axisLetter(cut.axis()) + (cut.flipped() ? QStringLiteral(" < ") : QStringLiteral(" > ")) +
               position + QStringLiteral(" olan kısım gizli") + slope;
    }
    // The viewport hides the side the normal points to, the other one for a flipped plane.
    SectionCut::Vec3 toward = cut.normal();
    if (cut.flipped())
        for (double& component : toward) component = -component;
    const QString side = DrawingFrame::directionName(toward, *inputs_.bowAxis);
    // With no reference label, the caption falls back to a form such as "X = 12.50 m".
    const QString where = place(cut).value_or(axisLetter(cut.axis()) + QStringLiteral(" = ") + position);
    return side + QStringLiteral(" tarafı gizli · ") + where + slope;
}

SectionCut SectionCard::stepped(const SectionCut& cut, int direction) const {
    // Without a reference or a bow axis, the cut comes back unchanged.
    if (!inputs_.reference || !inputs_.bowAxis) return cut;
    return movedTo(cut,
                   inputs_.reference->stepPlane(cut.axis(), *inputs_.bowAxis, direction, cut.positionMm()));
}

// Turns about the centre of the box. Example: a box from (0,0,0) to (10000,4000,2000) gives the
// pivot (5000,2000,1000). The angle that is not being changed is passed as nullopt.
SectionCut SectionCard::angled(const SectionCut& cut, std::optional<double> turnDeg,
                               std::optional<double> tiltDeg) const {
    SectionCut::Vec3 centre{};
    for (int i = 0; i < 3; ++i)
        centre[std::size_t(i)] = (inputs_.boxMinMm[std::size_t(i)] + inputs_.boxMaxMm[std::size_t(i)]) / 2;
    SectionCut::Changes changes;
    changes.pivotMm = centre;
    changes.turnDeg = turnDeg;
    changes.tiltDeg = tiltDeg;
    return cut.copyWith(changes);
}

// A new cut from SectionCut::middle on the new axis; only the flipped flag is carried over from
// the old cut.
SectionCut SectionCard::onAxis(const SectionCut& cut, int axis) const {
    return flippedTo(SectionCut::middle(inputs_.boxMinMm, inputs_.boxMaxMm, axis), cut.flipped());
}

// A linear map over the box along the axis. Example: with a box from 0 to 10000 mm, a value of
// kPositionSteps / 2 gives 5000. The result is nullopt when either bound is not finite or low is
// not below high.
std::optional<double> SectionCard::positionOfSlider(int axis, int value) const {
    const double low = inputs_.boxMinMm[std::size_t(std::clamp(axis, 0, 2))];
    const double high = inputs_.boxMaxMm[std::size_t(std::clamp(axis, 0, 2))];
    if (!std::isfinite(low) || !std::isfinite(high) || !(low < high)) return std::nullopt;
    const double share = double(std::clamp(value, 0, kPositionSteps)) / kPositionSteps;
    return low + (high - low) * share;
}

std::optional<int> SectionCard::sliderOfPosition(int axis, double positionMm) const {
    const double low = inputs_.boxMinMm[std::size_t(std::clamp(axis, 0, 2))];
    const double high = inputs_.boxMaxMm[std::size_t(std::clamp(axis, 0, 2))];
    if (!std::isfinite(low) || !std::isfinite(high) || !(low < high)) return std::nullopt;
    // A position that is not a number shows at the box minimum.
    const double clamped = std::isnan(positionMm) ? low : std::clamp(positionMm, low, high);
    // The inverse map, rounded to the nearest step. Positions outside the box are clamped to its
    // ends, for example 12000 in 0..10000 gives kPositionSteps.
    return int(std::lround((clamped - low) / (high - low) * kPositionSteps));
}

void SectionCard::buildBlocks() {
    // Each old block is removed from the layout and from the card's children at once. Deletion
    // waits for the event loop because a click inside the block may still be running.
    for (PlaneBlock& block : blocks_) {
        // A block may be rebuilt from inside one of its own button's clicks.
        block.widget->hide();
        blocksLayout_->removeWidget(block.widget);
        block.widget->setParent(nullptr);  // gone from the card's children at once
        block.widget->deleteLater();
    }
    blocks_.clear();
    // Blocks are built in index order; each block's handlers capture their own index.
    for (int i = 0; i < int(inputs_.cuts.size()); ++i) {
        blocks_.push_back(buildBlock(i));
        blocksLayout_->addWidget(blocks_.back().widget);
        showBlock(i);
    }
    updateGeometry();
}

SectionCard::PlaneBlock SectionCard::buildBlock(int index) {
    PlaneBlock block;
    // Object names such as "section-0-block" and "section-0-axis-X" come from this prefix.
    const QString prefix = QStringLiteral("section-%1-").arg(index);
    const auto key = [&](const char* suffix) { return prefix + QLatin1String(suffix); };
    block.widget = new QWidget(column_);
    block.widget->setObjectName(key("block"));
    auto* rows = new QVBoxLayout(block.widget);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);

    // A divider above every block but the first.
    if (index > 0) {
        // A plain line in the text colour at 25 % alpha.
        block.divider = new QFrame(block.widget);
        auto* line = static_cast<QFrame*>(block.divider);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        line->setFixedHeight(kDividerHeight);
        QPalette muted = line->palette();
        QColor colour = muted.color(QPalette::WindowText);
        colour.setAlphaF(0.25);
        muted.setColor(QPalette::WindowText, colour);
        line->setPalette(muted);
        rows->addWidget(line);
    }

    // The axis switch: three segments, the cut's axis selected.
    auto* axisRow = new QHBoxLayout;
    axisRow->setSpacing(0);
    auto* group = new QButtonGroup(block.widget);
    group->setExclusive(true);
    for (int axis = 0; axis < 3; ++axis) {
        auto* segment = new QToolButton(block.widget);
        segment->setObjectName(key("axis-") + axisLetter(axis));
        segment->setText(axisLetter(axis));
        segment->setCheckable(true);
        segment->setFocusPolicy(Qt::NoFocus);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The group id equals the axis index.
        group->addButton(segment, axis);
        axisRow->addWidget(segment);
        block.axes[axis] = segment;
        connect(segment, &QToolButton::clicked, this, [this, index, axis] {
            const SectionCut* cut = cutAt(index);
            if (!cut) return;
            if (cut->axis() == axis) {
                showBlock(index);  // the same segment again: nothing changes
                return;
            }
            replace(index, onAxis(*cut, axis));
            // Shows the list in force again when nobody took the new one.
            showBlock(index);
        });
    }
    rows->addLayout(axisRow);

    block.position = slider(block.widget, key("position"), 0, kPositionSteps);
    // valueChanged also fires during a drag, so every step of the drag sends a new list;
    // setSliderValue leaves the handle alone while it is held down.
    connect(block.position, &QSlider::valueChanged, this, [this, index](int value) {
        const SectionCut* cut = cutAt(index);
        if (!cut) return;
        if (const std::optional<double> position = positionOfSlider(cut->axis(), value))
            replace(index, movedTo(*cut, *position));
    });
    rows->addWidget(block.position);

    // Builds one label and slider row and stores them in the block fields passed by reference.
    const auto angleRow = [&](const char* name, QLabel*& label, QSlider*& angle, bool turn) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        label = new QLabel(block.widget);
        label->setObjectName(key(name) + QStringLiteral("-label"));
        label->setTextFormat(Qt::PlainText);
        label->setFixedWidth(kAngleLabelWidth);
        angle = slider(block.widget, key(name), -kMaxAngle, kMaxAngle);
        // A turn slider changes only the turn angle, a tilt slider only the tilt angle.
        connect(angle, &QSlider::valueChanged, this, [this, index, turn](int degrees) {
            const SectionCut* cut = cutAt(index);
            if (!cut) return;
            replace(index, turn ? angled(*cut, double(degrees), std::nullopt)
                                : angled(*cut, std::nullopt, double(degrees)));
        });
        row->addWidget(label);
        row->addWidget(angle, 1);
        rows->addLayout(row);
    };
    angleRow("turn", block.turnLabel, block.turn, true);
    angleRow("tilt", block.tiltLabel, block.tilt, false);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(0);
    block.caption = new QLabel(block.widget);
    block.caption->setObjectName(key("label"));
    // Reference labels come from files the user picked: never rich text.
    block.caption->setTextFormat(Qt::PlainText);
    block.caption->setWordWrap(true);
    QFont small = block.caption->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    block.caption->setFont(small);
    // The horizontal size policy is Ignored, so a long caption wraps instead of widening the
    // fixed-width card.
    block.caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bottom->addWidget(block.caption, 1);

    block.stepBack = compactButton(block.widget, key("step-back"), "chevron_left", "Önceki posta / hat");
    block.stepForward =
        compactButton(block.widget, key("step-forward"), "chevron_right", "Sonraki posta / hat");
    // Back steps by −1 and forward by +1; the direction is init-captured from the structured
    // binding.
    for (auto [button, direction] : {std::pair{block.stepBack, -1}, std::pair{block.stepForward, 1}}) {
        connect(button, &QToolButton::clicked, this, [this, index, direction = direction] {
            const SectionCut* cut = cutAt(index);
            // Steps only while place has a value, the same rule that decides whether these buttons
            // are shown.
            if (cut && place(*cut)) replace(index, stepped(*cut, direction));
        });
        bottom->addWidget(button);
    }
    // The drawing button exists only when openDrawing was set when the block was built; a click
    // checks it again.
    if (actions_.openDrawing) {
        QToolButton* drawing =
            compactButton(block.widget, key("drawing"), "square_foot",
                          "Kesit çizimi: bu düzlemin kestiği çizgiler, üzerinde ölçü ve açı");
        connect(drawing, &QToolButton::clicked, this, [this, index] {
            if (cutAt(index) && actions_.openDrawing) actions_.openDrawing(index);
        });
        bottom->addWidget(drawing);
    }
    QToolButton* flip = compactButton(block.widget, key("flip"), "flip", "Diğer tarafı göster");
    connect(flip, &QToolButton::clicked, this, [this, index] {
        if (const SectionCut* cut = cutAt(index)) replace(index, flippedTo(*cut, !cut->flipped()));
    });
    bottom->addWidget(flip);
    QToolButton* remove = compactButton(block.widget, key("remove"), "delete_outline", "Bu düzlemi kaldır");
    // Sends the list without this cut. The blocks are rebuilt once setInputs brings the shorter
    // list.
    connect(remove, &QToolButton::clicked, this, [this, index] {
        if (!cutAt(index) || !actions_.setSections) return;
        std::vector<SectionCut> cuts = inputs_.cuts;
        cuts.erase(cuts.begin() + index);
        actions_.setSections(std::move(cuts));
    });
    bottom->addWidget(remove);
    rows->addLayout(bottom);
    return block;
}

void SectionCard::showBlock(int index) {
    const SectionCut* cut = cutAt(index);
    // Also returns when there are more cuts than blocks.
    if (!cut || index >= int(blocks_.size())) return;
    PlaneBlock& block = blocks_[std::size_t(index)];
    for (int axis = 0; axis < 3; ++axis) {
        // Only segments whose state differs are changed, and their signals are blocked meanwhile.
        if (block.axes[axis]->isChecked() != (axis == cut->axis())) {
            const QSignalBlocker quiet(block.axes[axis]);
            block.axes[axis]->setChecked(axis == cut->axis());
        }
    }
    const std::optional<int> position = sliderOfPosition(cut->axis(), cut->positionMm());
    // The slider is disabled when the box along the axis is empty or not finite; the handle keeps
    // its last value.
    block.position->setEnabled(position.has_value());
    if (position) setSliderValue(block.position, *position);

    const auto [turnAxis, tiltAxis] = slopeAxes(cut->axis());
    setPlainText(block.turnLabel, qv::tr(angleLabelText(turnAxis, cut->turnDeg())));
    setPlainText(block.tiltLabel, qv::tr(angleLabelText(tiltAxis, cut->tiltDeg())));
    const auto degrees = [](double angle) {
        // Rounds each angle and clamps it to ±kMaxAngle; a value that is not finite shows as 0.
        return std::isfinite(angle) ? int(std::clamp<long>(std::lround(angle), -kMaxAngle, kMaxAngle)) : 0;
    };
    setSliderValue(block.turn, degrees(cut->turnDeg()));
    setSliderValue(block.tilt, degrees(cut->tiltDeg()));

    setPlainText(block.caption, qv::tr(hidden(*cut)));
    const bool steps = place(*cut).has_value();
    // Both step buttons are shown or hidden together, and only when the state changes.
    if (block.stepBack->isHidden() == steps) {
        block.stepBack->setVisible(steps);
        block.stepForward->setVisible(steps);
    }
}

void SectionCard::showAdd() {
    const int count = int(inputs_.cuts.size());
    const bool room = count < kMaxPlanes;
    // The "(count/kMaxPlanes)" text is formatted first and then translated; at the limit, the
    // fixed text is shown and the button is disabled.
    add_->setText(room ? qv::tr(QStringLiteral("Düzlem ekle (%1/%2)").arg(count).arg(kMaxPlanes))
                       : qv::tr("En çok 6 düzlem"));
    add_->setEnabled(room);
}

void SectionCard::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // Block texts and the add button are refreshed through their usual paths, and tooltips are
        // translated again from "tr-tooltip". Buttons without that property keep their tooltips.
        for (int i = 0; i < int(blocks_.size()); ++i) showBlock(i);
        showAdd();
        for (QToolButton* button : findChildren<QToolButton*>()) {
            const QString tip = button->property("tr-tooltip").toString();
            if (!tip.isEmpty()) {
                button->setToolTip(qv::tr(tip));
                button->setAccessibleName(qv::tr(tip));
            }
        }
    }
    QFrame::changeEvent(event);
}

QSize SectionCard::sizeHint() const {
    // The whole column: the rail limits the card's height and the column then scrolls.
    const QSize content = column_->sizeHint();
    // The card's hint is the full column height plus the frame on both sides.
    return {kColumnWidth, content.height() + 2 * frameWidth()};
}

QSize SectionCard::minimumSizeHint() const {
    // The minimum height is 120, or the whole content when it is shorter than that.
    return {kColumnWidth, std::min(sizeHint().height(), 120)};
}

}  // namespace qv
