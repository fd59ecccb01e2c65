/*
 * Builds a measuring bar from two stacked cards. The upper result card shows the newest
 * measurement's detail rows, the mode segments, a hint and a pick hint. The lower tool card is a
 * sideways-scrolling row of tool and action buttons. All state arrives through setInputs, which
 * holds a session, current modes and callbacks. Button clicks only call those callbacks or the
 * session's finish, undo and clear; the bar never changes its own state. rebuild redraws
 * everything from the inputs and the session, and runs after setInputs, a session change and a
 * language change. The bar places its cards itself in placeCards and reports a height that depends
 * on its width.
 */
#include "main/measure_bar.h"

#include <flow_layout/flow_layout.h>
#include <icons/font_icon.h>
#include <l10n/tr.h>

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "main/app_theme.h"

namespace qv {

namespace {

// Between the result card and the tool card.
constexpr int kCardGap = 6;

// kTools[i] describes toolButtons_[i], so the table's order is the button order and rebuild relies
// on it. key becomes the object name, icon names the font glyph, and tooltip is translated on
// every rebuild.
struct ToolInfo {
    MeasureTool tool;
    const char* key;
    const char* icon;
    const char* tooltip;
};

const ToolInfo kTools[] = {
    {MeasureTool::distance, "measure-distance", "straighten",
     "Mesafe: iki nokta, çizgi veya yüzey arası (ΔX, ΔY, ΔZ ile)"},
    {MeasureTool::angle, "measure-angle", "square_foot", "Açı (3 nokta, ortadaki köşe)"},
    {MeasureTool::length, "measure-length", "polyline", "Çizgi uzunluğu (noktaları ekleyin, sonra bitirin)"},
    {MeasureTool::arc, "measure-arc", "incomplete_circle", "Yay (aynı yay üzerinde 3 nokta)"},
    {MeasureTool::objects, "measure-objects", "compare_arrows",
     "Parçalar arası en kısa mesafe (iki parçaya dokunun)"},
};

// value is the button id in its QButtonGroup, an enum cast to int; rebuild and retranslateSegments
// find buttons by it.
struct SegmentInfo {
    int value;
    const char* key;
    const char* label;
    const char* tooltip;
};

// Exactly three entries, because segmented and retranslateSegments take an array of 3.
const SegmentInfo kAngleModes[] = {
    {int(AngleMode::faces), "angle-faces", "İki yüzey", "İki yüzeye dokunun: aralarındaki açı"},
    {int(AngleMode::edges), "angle-edges", "İki kenar", "İki kenara dokunun: aralarındaki açı"},
    {int(AngleMode::points), "angle-points", "3 nokta", "Üç nokta alın: ortadaki noktadaki açı"},
};

const SegmentInfo kPickKinds[] = {
    {int(EntityKind::point), "pick-point", "Nokta", "Dokunulan nokta (köşe, kenar ortası, kenar)"},
    {int(EntityKind::line), "pick-line", "Çizgi", "Dokunulan kenar: çizgiye dik mesafe ölçülür"},
    {int(EntityKind::plane), "pick-plane", "Yüzey", "Dokunulan yüzey: yüzeye dik mesafe ölçülür"},
};

// Every enumerator has a case; a value outside the enum falls through to an empty string.
QString snapText(SnapKind kind) {
    switch (kind) {
        case SnapKind::face:
            return QStringLiteral("yüzey noktası");
        case SnapKind::edge:
            return QStringLiteral("kenara yakalandı");
        case SnapKind::midpoint:
            return QStringLiteral("kenar ortasına yakalandı");
        case SnapKind::vertex:
            return QStringLiteral("köşeye yakalandı");
        case SnapKind::center:
            return QStringLiteral("çember merkezine yakalandı");
    }
    return QString();
}

// Fills "{}" placeholders in order.
QString fill(QString text, const QStringList& values) {
    // Each value replaces the first "{}" still left, so values must come in placeholder order.
    // Surplus values are ignored and surplus placeholders stay. Example: "{}: {} nokta" with
    // {"Yay", "4"} gives "Yay: 4 nokta".
    for (const QString& value : values) {
        const qsizetype at = text.indexOf(QLatin1String("{}"));
        if (at < 0) break;
        text.replace(at, 2, value);
    }
    return text;
}

QToolButton* iconButton(const char* key) {
    // The button has no parent; the layout it is added to hands it to that layout's widget.
    auto* button = new QToolButton;
    button->setObjectName(QString::fromUtf8(key));
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    return button;
}

// A row of checkable tool buttons of which one is checked: a segmented control.
QWidget* segmented(const SegmentInfo (&segments)[3], QButtonGroup*& group, QWidget* owner) {
    // The group is parented to owner so it lives as long as the bar, and it is returned through
    // the reference. Buttons get their ids from segment.value but no text; retranslateSegments
    // supplies it.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    group = new QButtonGroup(owner);
    group->setExclusive(true);
    for (const SegmentInfo& segment : segments) {
        auto* button = new QToolButton;
        button->setObjectName(QString::fromUtf8(segment.key));
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        group->addButton(button, segment.value);
        layout->addWidget(button);
    }
    return row;
}

void retranslateSegments(const SegmentInfo (&segments)[3], QButtonGroup* group) {
    for (const SegmentInfo& segment : segments) {
        // group must have been built by segmented from the same table, otherwise button() finds no
        // button for the id.
        QAbstractButton* button = group->button(segment.value);
        button->setText(qv::tr(segment.label));
        button->setToolTip(qv::tr(segment.tooltip));
    }
}

}  // namespace

QString MeasureBar::toolName(MeasureTool tool) {
    // These are source texts; hintText embeds them, and rebuild translates the whole hint.
    switch (tool) {
        case MeasureTool::distance:
            return QStringLiteral("Mesafe");
        case MeasureTool::angle:
            return QStringLiteral("Açı");
        case MeasureTool::length:
            return QStringLiteral("Çizgi uzunluğu");
        case MeasureTool::arc:
            return QStringLiteral("Yay");
        case MeasureTool::objects:
            return QStringLiteral("Parçalar arası");
    }
    return QString();
}

QString MeasureBar::hintText(MeasureTool tool, AngleMode angleMode, EntityKind pickKind, std::size_t pending,
                             int partsPicked, std::optional<SnapKind> lastSnap) {
    // pending is the larger of the session's pending points and pending entities, as computed in
    // rebuild.
    const QString n = QString::number(pending);
    QString text;
    if (tool == MeasureTool::objects) {
        text = fill(QStringLiteral("Parçalar arası: 2 parçadan {} tanesi seçildi"),
                    {QString::number(partsPicked)});
    } else if (const std::optional<std::size_t> count = measureToolPointCount(tool); !count) {
        // A tool with no fixed point count takes points until finished. The finish marker is
        // offered from 2 points, the same threshold at which rebuild enables finish_.
        text = fill(QStringLiteral("{}: {} nokta"), {toolName(tool), n});
        if (pending >= 2) text += QStringLiteral(" — bitirmek için ✓");
    } else if (tool == MeasureTool::angle && angleMode == AngleMode::faces) {
        // Face and edge angle picks count selections, not points, so only "none yet" and "one
        // taken" are told apart.
        text = pending == 0 ? QStringLiteral("Birinci yüzeye dokunun")
                            : QStringLiteral("Şimdi ikinci yüzeye dokunun");
    } else if (tool == MeasureTool::angle && angleMode == AngleMode::edges) {
        text = pending == 0 ? QStringLiteral("Birinci kenara dokunun")
                            : QStringLiteral("Şimdi ikinci kenara dokunun");
    } else if (tool != MeasureTool::distance || pickKind == EntityKind::point) {
        // Covers every point-taking tool other than distance, plus distance in point-pick mode.
        // Example: a count of 3 with pending 1 gives "Açı: 3 noktadan 1 tanesi alındı".
        text = fill(QStringLiteral("{}: {} noktadan {} tanesi alındı"),
                    {toolName(tool), QString::number(*count), n});
    } else {
        // Distance with line or plane picks always needs two selections.
        text = fill(QStringLiteral("{}: 2 seçimden {} tanesi yapıldı"), {toolName(tool), n});
    }
    // The snap note is added only while something is pending, since lastSnap describes the last
    // pick.
    if (lastSnap && pending > 0) text += QStringLiteral(" · ") + snapText(*lastSnap);
    return text;
}

MeasureBar::MeasureBar(QWidget* parent) : QWidget(parent) {
    // Widgets are created in this order: result card, tool card, then the scroll area. The closing
    // rebuild sets all texts, visibility and checks.
    setObjectName(QStringLiteral("measure-bar"));
    const AppTheme& theme = quorVanelTheme();
    // The card look of the viewer's overlay cards, for the frame named `key`.
    const auto cardStyle = [&theme](const QString& key) {
        // The ID selector confines the card style to the frame itself; without it, child QFrames
        // such as the tool card's divider would take the card background and border too.
        return QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
            .arg(key, theme.colors.card.name(QColor::HexArgb), theme.colors.outlineVariant.name(),
                 QString::number(theme.shapes.overlayCardRadius));
    };

    // Result card. Its rows and its mode line wrap within the card's width, which the bar caps at its
    // own; nothing is cut.
    resultCard_ = new QFrame(this);
    resultCard_->setObjectName(QStringLiteral("measure-result"));
    resultCard_->setStyleSheet(cardStyle(resultCard_->objectName()));
    auto* result = new QVBoxLayout(resultCard_);
    result->setContentsMargins(10, 8, 10, 8);
    result->setSpacing(4);
    details_ = new QWidget;
    details_->setObjectName(QStringLiteral("measure-details"));
    detailRows_ = new FlowLayout(details_, 14, 2);
    // faceOn_ starts without a parent. showDetailRows puts it in detailRows_ behind the row
    // labels.
    faceOn_ = new QPushButton;
    faceOn_->setObjectName(QStringLiteral("angle-face-on"));
    connect(faceOn_, &QPushButton::clicked, this, [this] {
        // Only acts while rebuild has kept the newest measurement as a face-on candidate.
        if (inputs_.onFaceOn && faceOnMeasurement_) inputs_.onFaceOn(faceOnMeasurement_);
    });
    result->addWidget(details_);

    auto* modeLineWidget = new QWidget;
    auto* modeLine = new FlowLayout(modeLineWidget, 8, 4);
    angleModes_ = segmented(kAngleModes, angleGroup_, this);
    pickKinds_ = segmented(kPickKinds, pickGroup_, this);
    connect(angleGroup_, &QButtonGroup::idClicked, this, [this](int id) {
        // The click is forwarded only when it changes the mode. Checks are reset from inputs_ on
        // every rebuild, so a callback that leaves inputs unchanged gets the old segment checked
        // again.
        if (inputs_.onAngleMode && AngleMode(id) != inputs_.angleMode) inputs_.onAngleMode(AngleMode(id));
    });
    connect(pickGroup_, &QButtonGroup::idClicked, this, [this](int id) {
        if (inputs_.onPickKind && EntityKind(id) != inputs_.pickKind) inputs_.onPickKind(EntityKind(id));
    });
    hint_ = new OneLineLabel;
    hint_->setObjectName(QStringLiteral("measure-hint"));
    hint_->setWordWrap(true);
    modeLine->addWidget(angleModes_);
    modeLine->addWidget(pickKinds_);
    modeLine->addWidget(hint_);
    result->addWidget(modeLineWidget);

    pickHint_ = new OneLineLabel;
    pickHint_->setObjectName(QStringLiteral("pick-hint"));
    pickHint_->setWordWrap(true);
    const QColor tertiary =
        theme.colors.tertiary.isValid() ? theme.colors.tertiary : theme.colors.secondaryContainer;
    pickHint_->setStyleSheet(QStringLiteral("color: %1;").arg(tertiary.name()));
    result->addWidget(pickHint_);

    // Tool card: one row that scrolls sideways.
    auto* toolCard = new QFrame;
    toolCard->setObjectName(QStringLiteral("measure-tools"));
    toolCard->setStyleSheet(cardStyle(toolCard->objectName()));
    auto* toolRow = new QHBoxLayout(toolCard);
    toolRow->setContentsMargins(6, 4, 6, 4);
    toolRow->setSpacing(2);
    const QColor filled = theme.colors.primary;
    for (const ToolInfo& info : kTools) {
        QToolButton* button = iconButton(info.key);
        button->setCheckable(true);
        button->setIcon(fontIcon(QString::fromUtf8(info.icon), theme.colors.onSurface));
        button->setStyleSheet(QStringLiteral("QToolButton:checked { background: %1; border-radius: %2px; }")
                                  .arg(filled.name())
                                  .arg(theme.shapes.buttonRadius));
        const MeasureTool tool = info.tool;
        // Qt toggles the clicked button's check itself. rebuild then checks buttons from the
        // session's current tool, not from the click.
        connect(button, &QToolButton::clicked, this, [this, tool] {
            if (inputs_.onTool) inputs_.onTool(tool);
        });
        toolButtons_.push_back(button);
        toolRow->addWidget(button);
    }
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colors.outlineVariant.name()));
    toolRow->addWidget(divider);
    snap_ = iconButton("measure-snap");
    snap_->setCheckable(true);
    connect(snap_, &QToolButton::clicked, this, [this] {
        // Asks for the opposite of the current input; the button's own check follows on the next
        // rebuild.
        if (inputs_.onSnapping) inputs_.onSnapping(!inputs_.snapping);
    });
    centre_ = iconButton("measure-center");
    centre_->setCheckable(true);
    connect(centre_, &QToolButton::clicked, this, [this] {
        if (inputs_.onCentres) inputs_.onCentres(!inputs_.centres);
    });
    finish_ = iconButton("measure-finish");
    finish_->setIcon(fontIcon(QStringLiteral("check"), theme.colors.onSurface));
    connect(finish_, &QToolButton::clicked, this, [this] {
        // The finish, undo and clear buttons do nothing while no session is set.
        if (inputs_.session) inputs_.session->finish();
    });
    undo_ = iconButton("measure-undo");
    undo_->setIcon(fontIcon(QStringLiteral("undo"), theme.colors.onSurface));
    connect(undo_, &QToolButton::clicked, this, [this] {
        if (inputs_.session) inputs_.session->undo();
    });
    clear_ = iconButton("measure-clear");
    clear_->setIcon(fontIcon(QStringLiteral("delete"), theme.colors.onSurface));
    connect(clear_, &QToolButton::clicked, this, [this] {
        if (inputs_.session) inputs_.session->clear();
    });
    for (QToolButton* button : {snap_, centre_, finish_, undo_, clear_}) toolRow->addWidget(button);
    // The card is as wide as with every button shown, its buttons from the left: the finish button
    // coming and going moves none of the buttons before it, and the card keeps its size.
    toolRow->addStretch(1);
    // Measured once, before rebuild first hides finish_, so the width counts every button. It
    // never changes afterwards.
    toolWidth_ = toolCard->sizeHint().width();

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("measure-tool-scroll"));
    scroll->setWidget(toolCard);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    // The scroll area's fixed height is the bar's tool strip height. heightForWidth,
    // minimumSizeHint and placeCards all read it.
    scroll->setFixedHeight(toolCard->sizeHint().height() + 2);
    toolScroll_ = scroll;

    // Its height follows its width (the result card wraps), not its one-line size hint.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without height-for-width, the parent layout would size the bar from sizeHint's single height
    // and could cut wrapped rows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    rebuild();
}

int MeasureBar::resultWidth(int width) const {
    // The card never grows past its own hint or the given width.
    return std::min(width, resultCard_->sizeHint().width());
}

int MeasureBar::resultHeight(int width) const {
    // A hidden card takes no height and no gap. Example: a layout height of 60 gives 66.
    if (resultCard_->isHidden()) return 0;
    const int cardWidth = resultWidth(width);
    return resultCard_->layout()->totalHeightForWidth(cardWidth) + kCardGap;
}

QSize MeasureBar::sizeHint() const {
    int width = toolWidth_;
    // Example: a tool width of 300 and a result hint of 311 differ by 11, which is odd, so the
    // width becomes 312.
    if (!resultCard_->isHidden()) width = std::max(width, resultCard_->sizeHint().width());
    // An even difference to the tool card: centred in the bar, the tool card then sits where it sits
    // when the bar is centred with any other width.
    if ((width - toolWidth_) % 2 != 0) ++width;
    return QSize(width, heightForWidth(width));
}

QSize MeasureBar::minimumSizeHint() const {
    // The width floor of 120 lets the bar grow narrower than the tool card; the scroll area then
    // scrolls sideways.
    return QSize(std::min(toolWidth_, 120), toolScroll_->height());
}

bool MeasureBar::hasHeightForWidth() const {
    return true;
}

int MeasureBar::heightForWidth(int width) const {
    return resultHeight(width) + toolScroll_->height();
}

bool MeasureBar::event(QEvent* event) {
    // A card whose content settled on another size (texts polished, rows wrapped) asks its parent to
    // lay it out again: the bar places its cards itself and tells the screen its own size changed.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeCards();
    }
    return QWidget::event(event);
}

void MeasureBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCards();
}

// The tool card centred at the bottom; the result card centred above it, as high as its width needs.
void MeasureBar::placeCards() {
    // Example: with a bar width of 250 and a tool width of 300, the scroll area spans x 0 to 250
    // and scrolls. The result card sits kCardGap above it.
    const int w = width();
    const int toolWidth = std::min(toolWidth_, w);
    const int toolTop = height() - toolScroll_->height();
    toolScroll_->setGeometry((w - toolWidth) / 2, toolTop, toolWidth, toolScroll_->height());
    if (resultCard_->isHidden()) return;
    const int cardWidth = resultWidth(w);
    const int cardHeight = resultHeight(w) - kCardGap;
    resultCard_->setGeometry((w - cardWidth) / 2, toolTop - kCardGap - cardHeight, cardWidth, cardHeight);
}

void MeasureBar::setInputs(Inputs inputs) {
    // Reconnects only when the session object changes, dropping the old connection first, so a
    // session never triggers rebuild twice. The bar rebuilds even when the session is the same.
    if (inputs.session != inputs_.session) {
        disconnect(sessionConnection_);
        if (inputs.session)
            sessionConnection_ =
                connect(inputs.session.data(), &MeasureSession::changed, this, &MeasureBar::rebuild);
    }
    inputs_ = std::move(inputs);
    rebuild();
}

void MeasureBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) rebuild();
    QWidget::changeEvent(event);
}

void MeasureBar::rebuild() {
    const AppTheme& theme = quorVanelTheme();
    MeasureSession* session = inputs_.session.data();
    // With no session there is no active tool, so toolIndex is -1: no tool button is checked and
    // no segments or hint show.
    const std::optional<MeasureTool> current = session ? session->tool() : std::nullopt;
    const bool hasTool = current.has_value();
    const MeasureTool activeTool = current.value_or(MeasureTool::distance);
    // Comparisons against int(MeasureTool) values depend on those values matching kTools' tools.
    const int toolIndex = hasTool ? int(activeTool) : -1;
    const std::vector<MeasurementPtr> measurements =
        session ? session->measurements() : std::vector<MeasurementPtr>();
    // Pending input: points for most tools, picked entities for the distance tool's lines and planes
    // and the angle tool's edges and faces.
    const std::size_t pending =
        session ? std::max(session->pendingPointsMm().size(), session->pendingEntities().size()) : 0;

    // Result card.
    resultCard_->setVisible(hasTool || !measurements.empty());
    // Cleared on every rebuild so the face-on button only ever targets the newest measurement.
    faceOnMeasurement_.reset();
    if (!measurements.empty()) {
        const MeasurementPtr& newest = measurements.back();
        QStringList rows;
        const QString muted = theme.colors.onSurfaceVariant.name();
        for (const DetailRow& row : newest->details()) {
            // Titles and values are translated and then HTML-escaped because the row labels are
            // rich text; only the muted span is markup.
            rows << QStringLiteral("<span style=\"color:%1\">%2: </span>%3")
                        .arg(muted, qv::tr(row.title).toHtmlEscaped(), qv::tr(row.value).toHtmlEscaped());
        }
        showDetailRows(rows);
        // Only an angle measurement with exactly three points offers the face-on view.
        if (newest->tool() == MeasureTool::angle && newest->points().size() == 3) faceOnMeasurement_ = newest;
    } else {
        showDetailRows({});
    }
    details_->setVisible(!measurements.empty());
    faceOn_->setText(qv::tr("Karşıdan bak"));
    faceOn_->setVisible(faceOnMeasurement_ != nullptr);

    angleModes_->setVisible(toolIndex == int(MeasureTool::angle));
    retranslateSegments(kAngleModes, angleGroup_);
    // inputs_.angleMode and pickKind must be values found in the segment tables, otherwise
    // button() finds no button for them.
    angleGroup_->button(int(inputs_.angleMode))->setChecked(true);
    pickKinds_->setVisible(toolIndex == int(MeasureTool::distance));
    retranslateSegments(kPickKinds, pickGroup_);
    pickGroup_->button(int(inputs_.pickKind))->setChecked(true);
    if (hasTool) {
        hint_->setText(qv::tr(hintText(activeTool, inputs_.angleMode, inputs_.pickKind, pending,
                                       inputs_.partsPicked, inputs_.lastSnap)));
    }
    hint_->setVisible(hasTool);
    const bool showPickHint =
        inputs_.pickHint && (toolIndex == int(MeasureTool::distance) || toolIndex == int(MeasureTool::angle));
    pickHint_->setText(showPickHint ? qv::tr(*inputs_.pickHint) : QString());
    pickHint_->setVisible(showPickHint);

    // Tool card.
    for (std::size_t i = 0; i < toolButtons_.size(); ++i) {
        // The tooltip is set here rather than in the constructor, so a language change reaches it.
        toolButtons_[i]->setChecked(toolIndex == int(kTools[i].tool));
        toolButtons_[i]->setToolTip(qv::tr(kTools[i].tooltip));
    }
    snap_->setChecked(inputs_.snapping);
    snap_->setIcon(fontIcon(inputs_.snapping ? QStringLiteral("gps_fixed") : QStringLiteral("gps_not_fixed"),
                            theme.colors.onSurface));
    snap_->setToolTip(qv::tr(inputs_.snapping ? "Yakalama açık: köşe, kenar ortası, kenar"
                                              : "Yakalama kapalı: dokunulan yüzey noktası"));
    // Centre snapping depends on snapping. With snapping off, the button is disabled and
    // unchecked, though its icon still follows centres.
    centre_->setEnabled(inputs_.snapping);
    centre_->setChecked(inputs_.snapping && inputs_.centres);
    centre_->setIcon(fontIcon(inputs_.centres ? QStringLiteral("adjust") : QStringLiteral("radio_button_off"),
                              theme.colors.onSurface));
    centre_->setToolTip(
        qv::tr(inputs_.centres ? "Çember merkezi açık: boru ağzı veya delik kenarına dokununca merkezi alınır"
                               : "Çember merkezi kapalı: kenardaki nokta alınır"));
    finish_->setVisible(toolIndex == int(MeasureTool::length));
    finish_->setEnabled(session && session->pendingPointsMm().size() >= 2);
    finish_->setToolTip(qv::tr("Ölçümü bitir"));
    const bool anything = pending > 0 || !measurements.empty();
    // Undo and clear stay enabled while anything is pending or any measurement exists.
    undo_->setEnabled(anything);
    undo_->setToolTip(qv::tr("Son noktayı / ölçümü geri al"));
    clear_->setEnabled(anything);
    clear_->setToolTip(qv::tr("Bütün ölçümleri sil"));
    // Cards shown or hidden above change the bar's size at once, so the screen places it anew. The
    // layouts keep the sizes they last asked of each widget until the widget says it changed.
    for (QWidget* inner : resultCard_->findChildren<QWidget*>()) inner->updateGeometry();
    for (QLayout* inner : findChildren<QLayout*>()) inner->invalidate();
    // Activates the card layout now, so resultHeight in placeCards reads the new contents.
    resultCard_->layout()->activate();
    updateGeometry();
    placeCards();
}

// One label per row, each a line of its own text that wraps only when it alone is wider than the
// card; the face-on button follows the rows.
void MeasureBar::showDetailRows(const QStringList& rows) {
    // faceOn_ is taken out first and added back last, so it always follows the rows. Labels are
    // reused and trimmed or added only at the back. Example: 5 labels and 3 rows delete the last
    // two.
    detailRows_->removeWidget(faceOn_);
    while (rowLabels_.size() > std::size_t(rows.size())) {
        delete rowLabels_.back();
        rowLabels_.pop_back();
    }
    while (rowLabels_.size() < std::size_t(rows.size())) {
        auto* label = new OneLineLabel(details_);
        label->setObjectName(QStringLiteral("measure-row"));
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        detailRows_->addWidget(label);
        label->show();  // at once: the bar is measured before a later show would come
        rowLabels_.push_back(label);
    }
    // Here there are as many labels as rows.
    for (std::size_t i = 0; i < rowLabels_.size(); ++i) rowLabels_[i]->setText(rows[qsizetype(i)]);
    detailRows_->addWidget(faceOn_);
}

}  // namespace qv
