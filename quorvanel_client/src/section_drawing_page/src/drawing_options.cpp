/*
 * Builds the drawing page's option controls and wires each one to SectionDrawingPageState. They
 * are a depth button with its menu (a wide one in the bar and a compact one on the canvas, sharing
 * one menu), position-number and colour toggles, a kinds dialog, a phone overflow menu, and a
 * floating row of section buttons on the canvas. refresh sets visibility, texts and ticks from the
 * state and the phone flag. The depth and overflow menus are rebuilt from the state each time they
 * open. Operations that return a task are handed to start.
 */
#include "section_drawing_page/drawing_options.h"

#include <icons/font_icon.h>
#include <l10n/tr.h>
#include <qcoro/qcorosignal.h>

#include <QActionGroup>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "section_drawing_page/section_drawing_page_state.h"

namespace qv {

namespace {

// Values of the depth menu's entries: depths in mm, the attached mode and the four check items.
constexpr double kAttached = -5, kFar = -1, kTouching = -2, kSingle = -3, kSight = -4;
// Depth entries in mm. Each is compared with the drawing's depth to tick the current one, so a
// depth not listed here ticks no entry.
constexpr double kDepths[] = {0, 100, 300, 600, 1000, 2000};

const QString kMenuStyle = QStringLiteral(
    "QMenu { background: #2c2c2e; color: white; } QMenu::item { min-height: 48px; padding: 0 24px 0 36px; }"
    " QMenu::item:selected { background: #3a3a3c; } QMenu::item:disabled { color: #777; }"
    " QMenu::separator { height: 1px; background: #48484a; margin: 4px 0; }");

QToolButton* barButton(const char* key, const char* icon, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(key));
    button->setIcon(fontIcon(QLatin1String(icon), Qt::white, 24));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Rounded to the nearest whole mm for labels and object names; 299.6 gives "300".
QString wholeMm(double mm) {
    return QString::number(std::lround(mm));
}

// Runs a page-state operation nobody awaits.
void start(QCoro::Task<> task) {
    Q_UNUSED(task);
}

// The position-number dialog: one row per part kind with a drop-down of its rule. Every choice is
// stored at once and the rows are asked for anew, so the balloons behind follow.
class PozDialog : public QDialog {
public:
    PozDialog(SectionDrawingPageState* state, QWidget* parent) : QDialog(parent), state_(state) {
        setObjectName(QStringLiteral("poz-dialog"));
        setWindowTitle(qv::tr("Poz numarası hangi parçalara yazılsın?"));
        setAttribute(Qt::WA_DeleteOnClose);
        auto* column = new QVBoxLayout(this);
        auto* title = new QLabel(qv::tr("Poz numarası hangi parçalara yazılsın?"), this);
        title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
        column->addWidget(title);
        holder_ = new QVBoxLayout();
        column->addLayout(holder_);
        auto* close = new QPushButton(qv::tr("Kapat"), this);
        close->setObjectName(QStringLiteral("poz-dialog-close"));
        auto* buttons = new QHBoxLayout();
        buttons->addStretch(1);
        buttons->addWidget(close);
        column->addLayout(buttons);
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        build();
    }

private:
    // Rebuilds the whole rows widget into holder_ from the current pozKinds list, so the row texts
    // and choices match what the callbacks report now.
    void build() {
        if (rows_) {
            // The combo box whose choice led here is still in its handler: deleted later.
            rows_->hide();
            rows_->deleteLater();
        }
        if (!state_) return;
        rows_ = new QWidget(this);
        rows_->setObjectName(QStringLiteral("poz-dialog-rows"));
        rows_->setFixedWidth(440);
        auto* rows = new QVBoxLayout(rows_);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(2);
        // Each kind is shown as plain text and also becomes part of its combo box's object name.
        for (const auto& [kind, mode] : state_->callbacks().pozKinds()) {
            auto* row = new QHBoxLayout();
            auto* text = new QLabel(rows_);
            text->setTextFormat(Qt::PlainText);
            text->setText(kind);
            auto* choice = new QComboBox(rows_);
            choice->setObjectName(QStringLiteral("poz-kind-") + kind);
            choice->setFrame(false);
            // Item order must follow PozMode's integer values, because setCurrentIndex(int(mode))
            // and PozMode(index) map between index and mode in both directions.
            for (const PozMode m : {PozMode::always, PozMode::seen, PozMode::never})
                choice->addItem(qv::tr(label(m)),
                                QStringLiteral("poz-kind-") + kind + QLatin1Char('-') + name(m));
            choice->setCurrentIndex(int(mode));
            row->addWidget(text, 1);
            row->addWidget(choice);
            rows->addLayout(row);
            connect(choice, &QComboBox::activated, this, [this, kind](int index) {
                // A negative index or a destroyed state changes nothing.
                if (!state_ || index < 0) return;
                state_->callbacks().setPozKind(kind, PozMode(index));
                emit state_->changed();
                build();
            });
        }
        holder_->addWidget(rows_);
    }

    // Guarded pointer: once the state is destroyed it reads null, and both build and the choice
    // handler return early.
    QPointer<SectionDrawingPageState> state_;
    QVBoxLayout* holder_;
    // Guarded so that the old rows widget, once its deferred deletion runs, reads as null instead
    // of dangling.
    QPointer<QWidget> rows_;
};

}  // namespace

// Label of the current depth. Attached is checked first, then an exact zero; otherwise the label
// is the rounded depth with "→ " when farOnly() and "± " otherwise. A far-only 300 gives "→ 300
// mm", or "→ 300" in compact form.
QString depthLabel(const SectionDrawing& drawing, bool compact) {
    if (drawing.attached()) return compact ? QStringLiteral("Değen") : QStringLiteral("Saca değenler");
    if (std::lround(drawing.depthMm()) == 0 && drawing.depthMm() == 0)
        return compact ? QStringLiteral("0") : QStringLiteral("Yalnızca kesit");
    const QString text =
        (drawing.farOnly() ? QStringLiteral("→ ") : QStringLiteral("± ")) + wholeMm(drawing.depthMm());
    return compact ? text : text + QStringLiteral(" mm");
}

// The options object is a child of page and is destroyed with it. depth_, poz_, kinds_, colours_
// and more_ go into bar from index onward in that order, while compactDepth_ and the section row
// sit on canvas.
DrawingOptions::DrawingOptions(SectionDrawingPageState* state, QHBoxLayout* bar, int index, QWidget* canvas,
                               QWidget* page)
    : QObject(page), state_(state), page_(page) {
    QWidget* barWidget = bar->parentWidget();
    depth_ = barButton("drawing-depth", "layers", barWidget);
    depth_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    depth_->setPopupMode(QToolButton::InstantPopup);
    depth_->setStyleSheet(
        QStringLiteral("QToolButton { color: white; font-size: 13px; }"
                       " QToolButton::menu-indicator { image: none; }"));
    depthMenu_ = new QMenu(depth_);
    depthMenu_->setObjectName(QStringLiteral("drawing-depth-menu"));
    depthMenu_->setStyleSheet(kMenuStyle);
    depth_->setMenu(depthMenu_);
    // Shares depthMenu_ and the object name with depth_; refresh shows one of the two according to
    // the phone flag.
    compactDepth_ = barButton("drawing-depth", "layers", canvas);
    compactDepth_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    compactDepth_->setPopupMode(QToolButton::InstantPopup);
    compactDepth_->setStyleSheet(depth_->styleSheet());
    compactDepth_->setMenu(depthMenu_);
    poz_ = barButton("drawing-poz", "tag", barWidget);
    poz_->setCheckable(true);
    kinds_ = barButton("drawing-poz-kinds", "tune", barWidget);
    colours_ = barButton("drawing-colours", "palette", barWidget);
    colours_->setCheckable(true);
    more_ = barButton("drawing-more", "more_vert", barWidget);
    more_->setPopupMode(QToolButton::InstantPopup);
    more_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    moreMenu_ = new QMenu(more_);
    moreMenu_->setObjectName(QStringLiteral("drawing-more-menu"));
    moreMenu_->setStyleSheet(kMenuStyle);
    more_->setMenu(moreMenu_);
    for (QToolButton* button : {depth_, poz_, kinds_, colours_, more_}) bar->insertWidget(index++, button);

    sections_ = new QWidget(canvas);
    sections_->setObjectName(QStringLiteral("drawing-section-buttons"));
    auto* row = new QHBoxLayout(sections_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    back_ = new QPushButton(sections_);
    back_->setObjectName(QStringLiteral("drawing-section-back"));
    back_->setIcon(fontIcon(QStringLiteral("undo"), Qt::white, 18));
    back_->setStyleSheet(QStringLiteral(
        "QPushButton { background: #3a3a3c; color: white; border-radius: 18px; padding: 8px 16px; }"
        " QPushButton:disabled { color: #777; }"));
    here_ = new QPushButton(sections_);
    here_->setObjectName(QStringLiteral("drawing-section-here"));
    here_->setIcon(fontIcon(QStringLiteral("content_cut"), Qt::black, 18));
    here_->setStyleSheet(QStringLiteral(
        "QPushButton { background: #90caf9; color: black; border-radius: 18px; padding: 8px 16px; }"
        " QPushButton:disabled { background: #4a5a66; color: #222; }"));
    row->addWidget(back_);
    row->addWidget(here_);

    // Menus are refilled on aboutToShow so their ticks and enabled states match the state at the
    // moment they open.
    connect(depthMenu_, &QMenu::aboutToShow, this, &DrawingOptions::fillDepthMenu);
    connect(moreMenu_, &QMenu::aboutToShow, this, &DrawingOptions::fillMoreMenu);
    connect(poz_, &QToolButton::clicked, this, [this] { state_->setShowPoz(!state_->showPoz()); });
    connect(colours_, &QToolButton::clicked, this,
            [this] { state_->setPartColours(!state_->partColours()); });
    connect(kinds_, &QToolButton::clicked, this, [this] { start(choosePozKinds()); });
    connect(back_, &QPushButton::clicked, this, [this] { start(state_->sectionBack()); });
    connect(here_, &QPushButton::clicked, this, [this] { start(state_->sectionAtPicked()); });
    // Also filled now, so the actions exist before either menu is first shown.
    fillDepthMenu();
    fillMoreMenu();
}

void DrawingOptions::fillDepthMenu() {
    const SectionDrawing& d = *state_->drawing();
    depthMenu_->clear();
    // The group makes the attached entry and the depth entries exclusive. The four check items
    // after the separator stay outside it and toggle independently.
    auto* marks = new QActionGroup(depthMenu_);
    marks->setExclusive(true);
    // Attached is matched through kAttached because it is not a depth; any other drawing is
    // matched by its exact depth in mm.
    const double current = d.attached() ? kAttached : d.depthMm();
    auto plain = [&](double value, const QString& text, const QString& key) {
        QAction* action = depthMenu_->addAction(qv::tr(text));
        action->setObjectName(key);
        action->setCheckable(true);
        action->setChecked(value == current);
        action->setActionGroup(marks);
        connect(action, &QAction::triggered, this, [this, value] { chooseDepth(value); });
    };
    plain(kAttached, QStringLiteral("Saca değen elemanlar"), QStringLiteral("drawing-depth-attached"));
    for (const double depth : kDepths)
        plain(depth, depth == 0 ? QStringLiteral("Yalnızca kesit") : wholeMm(depth) + QStringLiteral(" mm"),
              QStringLiteral("drawing-depth-") + wholeMm(depth));
    depthMenu_->addSeparator();
    // The four check items are enabled only with a depth above 0, and the sight item also needs
    // hasSight().
    const bool deep = d.depthMm() > 0;
    auto check = [&](double value, const QString& text, const QString& key, bool ticked, bool enabled) {
        QAction* action = depthMenu_->addAction(qv::tr(text));
        action->setObjectName(key);
        action->setCheckable(true);
        action->setChecked(ticked);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [this, value] { chooseDepth(value); });
    };
    check(kFar, QStringLiteral("Yalnız bakış yönündekiler"), QStringLiteral("drawing-depth-far"), d.farOnly(),
          deep);
    check(kTouching, QStringLiteral("Yalnız kesite değen elemanlar"),
          QStringLiteral("drawing-depth-touching"), d.touching(), deep);
    check(kSingle, QStringLiteral("Elemanlar tek çizgi"), QStringLiteral("drawing-depth-single"), d.single(),
          deep);
    check(kSight, QStringLiteral("Yalnız örtülen kenarlar kesik"), QStringLiteral("drawing-depth-sight"),
          d.sight(), deep && d.hasSight());
}

// Maps a menu value back to an action. The negative sentinels each toggle a single flag, and any
// other value is taken as a depth in mm. kFar keeps the current depth and flips farOnly. The three
// look flags are passed by position, with std::nullopt in the slots before the one being changed.
void DrawingOptions::chooseDepth(double value) {
    const SectionDrawing& d = *state_->drawing();
    if (value == kAttached)
        start(state_->setDepth(-1));
    else if (value == kFar)
        start(state_->setDepth(state_->currentDepth(), !d.farOnly()));
    else if (value == kTouching)
        state_->setLook(!d.touching());
    else if (value == kSingle)
        state_->setLook(std::nullopt, !d.single());
    else if (value == kSight)
        state_->setLook(std::nullopt, std::nullopt, !d.sight());
    else
        start(state_->setDepth(value));
}

void DrawingOptions::fillMoreMenu() {
    moreMenu_->clear();
    const SectionDrawingCallbacks& c = state_->callbacks();
    // One factory makes all three entries. Each action's value string picks what its trigger
    // toggles, and any value other than poz and kinds toggles part colours.
    auto entry = [this](const char* key, const QString& text, const QString& value) {
        QAction* action = moreMenu_->addAction(qv::tr(text));
        action->setObjectName(QLatin1String(key));
        action->setData(value);
        connect(action, &QAction::triggered, this, [this, value] {
            if (value == QLatin1String("poz"))
                state_->setShowPoz(!state_->showPoz());
            else if (value == QLatin1String("kinds"))
                start(choosePozKinds());
            else
                state_->setPartColours(!state_->partColours());
        });
        return action;
    };
    QAction* poz = entry("drawing-poz", QStringLiteral("Poz numaraları"), QStringLiteral("poz"));
    poz->setCheckable(true);
    poz->setChecked(state_->showPoz());
    // The kinds entry exists only when both callbacks are set, and it is disabled while position
    // numbers are hidden.
    if (c.pozKinds && c.setPozKind) {
        QAction* kinds = entry("drawing-poz-kinds", QStringLiteral("Poz hangi parçalara yazılsın"),
                               QStringLiteral("kinds"));
        kinds->setIcon(fontIcon(QStringLiteral("tune"), Qt::white, 20));
        kinds->setEnabled(state_->showPoz());
    }
    QAction* colours =
        entry("drawing-colours", QStringLiteral("Parçaların kendi rengi"), QStringLiteral("colours"));
    colours->setCheckable(true);
    colours->setChecked(state_->partColours());
}

// Syncs the controls with the state. In phone mode it shows the compact depth button and the
// overflow menu; otherwise it shows the wide bar buttons. The depth buttons appear only when the
// redraw callback is set.
void DrawingOptions::refresh(bool phone) {
    phone_ = phone;
    const SectionDrawingCallbacks& c = state_->callbacks();
    depth_->setVisible(c.redraw && !phone);
    compactDepth_->setVisible(c.redraw && phone);
    for (QToolButton* button : {depth_, compactDepth_})
        button->setToolTip(
            qv::tr("Görünüş derinliği: düzlemin iki yanında bu kadar içindeki elemanlar da çizilir"));
    depth_->setText(qv::tr(depthLabel(*state_->drawing(), false)));
    compactDepth_->setText(qv::tr(depthLabel(*state_->drawing(), true)));
    poz_->setVisible(!phone);
    poz_->setChecked(state_->showPoz());
    // The wide bar's tips say what a click does from the current state; the phone menu keeps its
    // short fixed entries.
    poz_->setToolTip(state_->showPoz() ? qv::tr("Poz numaralarını gizle")
                                       : qv::tr("Poz numaralarını göster"));
    // The kinds button needs both callbacks and shown numbers, the same rule fillMoreMenu applies
    // to its kinds entry.
    kinds_->setVisible(!phone && c.pozKinds && c.setPozKind && state_->showPoz());
    kinds_->setToolTip(qv::tr("Poz numarası hangi parçalara yazılsın?"));
    colours_->setVisible(!phone);
    colours_->setChecked(state_->partColours());
    colours_->setToolTip(state_->partColours()
                             ? qv::tr("Renkler: parçanın rengi (tersane resmi düzenine dön)")
                             : qv::tr("Renkler: tersane resmi düzeni (parçanın rengine geç)"));
    more_->setVisible(phone);
    more_->setToolTip(qv::tr("Seçenekler"));
    // The menus fill themselves as they open: an entry is never removed while it is being chosen.

    back_->setText(qv::tr("Önceki kesit"));
    here_->setText(qv::tr("Bu parçadan kesit al"));
    // Back is shown only when backCount() is positive, and Here only when a line is picked. Both
    // are disabled while the state is busy.
    back_->setVisible(state_->backCount() > 0);
    here_->setVisible(state_->pickedLine().has_value());
    back_->setEnabled(!state_->busy());
    here_->setEnabled(!state_->busy());
    sections_->setVisible(state_->sectionButtonsShown());
}

// Places the section row with its bottom-right corner at (right, bottom), above the other canvas
// children. Returns the height it occupies, or 0 when the row is hidden.
int DrawingOptions::placeSectionButtons(int right, int bottom) {
    if (!sections_->isVisible()) return 0;
    // Sized to its current texts and visible buttons before the corner position is computed.
    sections_->adjustSize();
    sections_->move(right - sections_->width(), bottom - sections_->height());
    sections_->raise();
    return sections_->height();
}

// Opens the kinds dialog over page_ and completes when the dialog emits finished. Nothing opens
// when either callback is missing, and the dialog deletes itself on close.
QCoro::Task<> DrawingOptions::choosePozKinds() {
    const SectionDrawingCallbacks& c = state_->callbacks();
    if (!c.pozKinds || !c.setPozKind) co_return;
    QPointer<PozDialog> dialog = new PozDialog(state_, page_);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
}

}  // namespace qv
