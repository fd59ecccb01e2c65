/*
 * Builds the tool controls in three places. Labelled distance, angle and clear buttons go into the
 * app bar after a given widget, a round section button floats over the canvas, and a pill of icon
 * buttons sits on the canvas for phone widths. A result label is added at the top of a result
 * column. Both button sets call the same state methods. refresh(phone) shows one set or the other
 * and restyles them from the state's current tool. place positions the canvas-floating widgets and
 * is called with the canvas size, and phoneGeometry and phoneHeight report nothing while the pill
 * is hidden.
 */
#include "drawing_tools_bar.h"

#include <icons/font_icon.h>
#include <l10n/tr.h>

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

#include "section_drawing_page/section_drawing_page_state.h"

namespace qv {

namespace {

constexpr auto kAmber = "#ffd54f";
constexpr auto kPrimary = "#82b1ff";

QToolButton* toolButton(const char* key, const char* icon, QWidget* parent, bool labelled) {
    auto* button = new QToolButton(parent);
    // The wide and phone buttons for the same tool share one object name.
    button->setObjectName(QLatin1String(key));
    button->setIcon(fontIcon(QLatin1String(icon), Qt::white, 20));
    button->setIconSize(QSize(20, 20));
    // Clicking a button never takes keyboard focus.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(labelled ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    button->setCursor(Qt::ArrowCursor);
    return button;
}

// Tonal filled while active, outlined otherwise (the wide labelled buttons).
QString labelledStyle(bool active) {
    return active ? QStringLiteral(
                        "QToolButton { background: #3d4a63; color: white; border: 1px solid #3d4a63;"
                        " border-radius: 16px; padding: 4px 12px; font-size: 13px; }")
                  : QStringLiteral(
                        "QToolButton { background: transparent; color: white; border: 1px solid #8e8e93;"
                        " border-radius: 16px; padding: 4px 12px; font-size: 13px; }"
                        "QToolButton:hover { background: rgba(255,255,255,20); }");
}

// Round icon buttons over the canvas: filled while active, tonal otherwise.
QString floatingStyle(bool active) {
    // %1 is filled with the primary colour.
    return active ? QStringLiteral("QToolButton { background: %1; border-radius: 20px; padding: 8px; }")
                        .arg(kPrimary)
                  : QStringLiteral(
                        "QToolButton { background: rgba(61,74,99,230); border-radius: 20px; padding: 8px; }");
}

// Icon buttons of the phone pill: the active tool in the primary colour.
QString pillStyle(bool active) {
    return active ? QStringLiteral("QToolButton { background: %1; border-radius: 18px; padding: 6px; }")
                        .arg(kPrimary)
                  : QStringLiteral(
                        "QToolButton { background: transparent; border-radius: 18px; padding: 6px; }"
                        "QToolButton:disabled { background: transparent; }");
}

}  // namespace

DrawingToolsBar::DrawingToolsBar(SectionDrawingPageState* state, QHBoxLayout* appBar, QWidget* after,
                                 QWidget* canvas, QBoxLayout* resultColumn, QObject* parent)
    : QObject(parent), state_(state) {
    // The bar buttons are parented to the widget holding after, so after must already sit inside a
    // parent widget.
    QWidget* bar = after->parentWidget();
    distance_ = toolButton("drawing-tool-distance", "straighten", bar, true);
    angle_ = toolButton("drawing-tool-angle", "architecture", bar, true);
    clear_ = toolButton("drawing-clear", "layers_clear", bar, false);
    clear_->setAutoRaise(true);
    // The page may be narrowed to a phone width while these still show; they must not hold it wide.
    for (QToolButton* b : {distance_, angle_, clear_}) b->setMinimumWidth(1);
    // Buttons go directly after `after`, in order, followed by 4 px of spacing.
    const int at = appBar->indexOf(after) + 1;
    appBar->insertWidget(at, distance_);
    appBar->insertWidget(at + 1, angle_);
    appBar->insertWidget(at + 2, clear_);
    appBar->insertSpacing(at + 3, 4);

    // The section button floats on the canvas; place positions it.
    section_ = toolButton("drawing-tool-section", "content_cut", canvas, false);

    phone_ = new QFrame(canvas);
    phone_->setObjectName(QStringLiteral("drawing-phone-tools"));
    phone_->setStyleSheet(
        QStringLiteral("#drawing-phone-tools { background: rgba(30,30,30,235); border-radius: 24px; }"));
    phoneRow_ = new QHBoxLayout(phone_);
    phoneRow_->setContentsMargins(6, 4, 6, 4);
    phoneRow_->setSpacing(4);
    phoneDistance_ = toolButton("drawing-tool-distance", "straighten", phone_, false);
    phoneAngle_ = toolButton("drawing-tool-angle", "architecture", phone_, false);
    phoneSection_ = toolButton("drawing-tool-section", "content_cut", phone_, false);
    phoneClear_ = toolButton("drawing-clear", "layers_clear", phone_, false);
    for (QToolButton* b : {phoneDistance_, phoneAngle_, phoneSection_, phoneClear_}) phoneRow_->addWidget(b);

    // The label is created without a parent; inserting it into the column's layout reparents it.
    result_ = new QLabel;
    result_->setObjectName(QStringLiteral("drawing-result"));
    // Plain text keeps result strings from being read as rich text.
    result_->setTextFormat(Qt::PlainText);
    result_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 22px; font-weight: 600; background: transparent;").arg(kAmber));
    resultColumn->insertWidget(0, result_);

    // choose builds one click handler per tool. Clicking the active tool again turns it off
    // through setTool's toggle.
    auto choose = [this](DrawingTool tool) { return [this, tool] { state_->setTool(tool); }; };
    connect(distance_, &QToolButton::clicked, this, choose(DrawingTool::distance));
    connect(phoneDistance_, &QToolButton::clicked, this, choose(DrawingTool::distance));
    connect(angle_, &QToolButton::clicked, this, choose(DrawingTool::angle));
    connect(phoneAngle_, &QToolButton::clicked, this, choose(DrawingTool::angle));
    connect(section_, &QToolButton::clicked, this, choose(DrawingTool::section));
    connect(phoneSection_, &QToolButton::clicked, this, choose(DrawingTool::section));
    // clearMeasures keeps the section start, so both calls are needed, and each emits changed.
    auto clear = [this] {
        state_->clearMeasures();
        state_->clearSectionStart();
    };
    connect(clear_, &QToolButton::clicked, this, clear);
    connect(phoneClear_, &QToolButton::clicked, this, clear);
}

void DrawingToolsBar::refresh(bool phone) {
    const DrawingTool tool = state_->tool();
    const bool canSection = state_->canSection();
    const bool canClear = state_->canClear();

    distance_->setVisible(!phone);
    angle_->setVisible(!phone);
    clear_->setVisible(!phone);
    // Texts are retranslated on every refresh.
    distance_->setText(qv::tr("Mesafe"));
    angle_->setText(qv::tr("Açı"));
    distance_->setStyleSheet(labelledStyle(tool == DrawingTool::distance));
    angle_->setStyleSheet(labelledStyle(tool == DrawingTool::angle));
    clear_->setToolTip(qv::tr("Ölçüleri temizle"));
    clear_->setEnabled(canClear);

    // The floating section button shows only in the wide layout and only when the state allows a
    // section.
    section_->setVisible(!phone && canSection);
    section_->setToolTip(qv::tr("Bölgesel kesit: çizdiğiniz doğrudan küçük bir kesit alır"));
    section_->setStyleSheet(floatingStyle(tool == DrawingTool::section));

    phone_->setVisible(phone);
    phoneDistance_->setToolTip(qv::tr("Mesafe"));
    phoneAngle_->setToolTip(qv::tr("Açı"));
    phoneSection_->setToolTip(qv::tr("Bölgesel kesit: çizdiğiniz doğrudan küçük bir kesit alır"));
    phoneClear_->setToolTip(qv::tr("Ölçüleri temizle"));
    phoneDistance_->setStyleSheet(pillStyle(tool == DrawingTool::distance));
    phoneAngle_->setStyleSheet(pillStyle(tool == DrawingTool::angle));
    phoneSection_->setStyleSheet(pillStyle(tool == DrawingTool::section));
    // Clear is never drawn as active.
    phoneClear_->setStyleSheet(pillStyle(false));
    phoneSection_->setVisible(canSection);
    // The phone clear button is hidden when there is nothing to clear, while the wide one is only
    // disabled.
    phoneClear_->setVisible(canClear);

    const std::optional<QString> result = state_->resultText();
    result_->setVisible(result.has_value());
    // While hidden, the label keeps its old text.
    if (result) result_->setText(*result);
}

void DrawingToolsBar::place(int W, int H, int legendBottom, int bottomGap) {
    section_->adjustSize();
    // The button sits 12 px from the left and 10 px below the legend; raise keeps it above other
    // canvas children.
    section_->move(12, legendBottom + 10);
    section_->raise();
    phone_->adjustSize();
    // The pill is centred horizontally: with W = 400 and a 200 px wide pill, x = 100. It sits
    // bottomGap above the bottom edge.
    phone_->move((W - phone_->width()) / 2, H - bottomGap - phone_->height());
    phone_->raise();
}

void DrawingToolsBar::addPhoneExtra(QWidget* widget) {
    // Each extra widget is preceded by its own vertical divider.
    auto* divider = new QFrame(phone_);
    divider->setFrameShape(QFrame::VLine);
    divider->setStyleSheet(QStringLiteral("color: #5a5a5e;"));
    phoneRow_->addWidget(divider);
    widget->setParent(phone_);
    phoneRow_->addWidget(widget);
}

QRect DrawingToolsBar::phoneGeometry() const {
    // An empty rectangle while hidden lets callers skip the pill's space.
    return phone_->isVisible() ? phone_->geometry() : QRect();
}

int DrawingToolsBar::phoneHeight() const {
    return phone_->isVisible() ? phone_->height() : 0;
}

}  // namespace qv
