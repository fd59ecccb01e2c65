/*
 * Builds the section drawing page: an app bar with close, an elided title and fit, over a
 * DrawingCanvas that carries overlay widgets (legend, plane step bar, info card, bottom-left
 * status rows, part name and empty notice). A SectionDrawingPageState, created and owned by the
 * page, holds all data. Its changed signal, resizes, showing and language changes run refresh,
 * which rewrites texts and visibility from the state and then calls placeOverlays. placeOverlays
 * stacks the overlays from the bottom up with liftClear so none covers another, then gives the
 * state the margins that fitting must leave free. DrawingToolsBar and DrawingOptions add their
 * controls to the same bar and canvas, and the page's close or destruction closes the state.
 */
#include "section_drawing_page/section_drawing_page.h"

#include <icons/font_icon.h>
#include <l10n/tr.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "drawing_tools_bar.h"
#include "section_drawing_page/drawing_canvas.h"
#include "section_drawing_page/drawing_options.h"
#include "section_drawing_page/drawing_painters.h"

namespace qv {

namespace {

// The size of a role sample drawn in the legend.
constexpr QSize kSample(22, 12);

// No focus on buttons, so clicks leave keyboard focus on the page, where Escape and the arrow keys
// are handled.
QToolButton* iconButton(const char* key, const char* icon, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(key));
    button->setIcon(fontIcon(QLatin1String(icon), Qt::white, 24));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Behind the legend and the bottom rows: dark enough to read light text over any line.
const QColor kBacking(20, 20, 22, 200);

// A transparent background lets the overlay's dark backing show behind the text.
QString lightText(const QString& colour, int pixels) {
    return QStringLiteral("color: %1; font-size: %2px; background: transparent;").arg(colour).arg(pixels);
}

}  // namespace

// The legend: one sample and label per role of the drawing, wrapped over rows as the width allows.
class DrawingLegend : public QWidget {
public:
    explicit DrawingLegend(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("drawing-legend"));
        // The legend lets clicks and drags fall through to the canvas below it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        font_.setPixelSize(11);
    }

    void setRoles(std::vector<DrawingRole> roles) {
        roles_ = std::move(roles);
        // Only repaints; the new rows get their places when fitTo runs from placeOverlays.
        update();
    }
    // The labels shown, translated, in order.
    QStringList texts() const {
        QStringList out;
        for (const DrawingRole role : roles_) out << qv::tr(label(role));
        return out;
    }
    // Around the rows, inside the backing that keeps them readable over the drawing.
    static constexpr int kPadding = 6;

    // Lays the rows out for at most `width` pixels and takes the size they need.
    void fitTo(int width) {
        // Flow layout: each item takes the sample width, 6 px and the text, with 14 px between
        // items, and the first item of a row always goes in even when wider. With width 200 and
        // items of 90 and 100, the second would start at 104, and 104 + 100 > 200 wraps it to a
        // new row.
        const QFontMetrics metrics(font_);
        int x = 0, y = 0, widest = 0;
        places_.clear();
        for (const QString& text : texts()) {
            const int item = kSample.width() + 6 + metrics.horizontalAdvance(text);
            if (x > 0 && x + item > width) {
                x = 0;
                y += kRow;
            }
            places_.push_back(QPoint(kPadding + x, kPadding + y));
            x += item + 14;
            // The gap after the last item is not counted in the width.
            widest = std::max(widest, x - 14);
        }
        // An empty legend still gets 1 px of content, so the size never goes to zero.
        resize(std::max(1, widest) + 2 * kPadding, (roles_.empty() ? 1 : y + kRow) + 2 * kPadding);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBacking);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        painter.setFont(font_);
        const QStringList labels = texts();
        // Bounded by both sizes, since setRoles can change the roles before fitTo lays them out
        // again.
        for (std::size_t i = 0; i < roles_.size() && i < places_.size(); ++i) {
            const QPoint at = places_[i];
            painter.save();
            // The sample is centred in its row: (18 − 12) / 2 = 3 px down.
            painter.translate(at.x(), at.y() + (kRow - kSample.height()) / 2);
            paintLegendSample(painter, roles_[i], QSizeF(kSample));
            painter.restore();
            painter.setPen(QColor(0xE0, 0xE0, 0xE0));
            painter.drawText(QRect(at.x() + kSample.width() + 6, at.y(), width(), kRow),
                             Qt::AlignLeft | Qt::AlignVCenter, labels[int(i)]);
        }
    }

private:
    static constexpr int kRow = 18;
    std::vector<DrawingRole> roles_;
    std::vector<QPoint> places_;
    QFont font_;
};

SectionDrawingPage::SectionDrawingPage(SharedDrawing drawing, std::optional<PartId> sourceId,
                                       SectionDrawingCallbacks callbacks, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("drawing-page"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#drawing-page { background: black; }"));
    setFocusPolicy(Qt::StrongFocus);
    // The state is a child of the page and is destroyed with it.
    state_ = new SectionDrawingPageState(std::move(drawing), sourceId, std::move(callbacks), this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    appBar_ = new QWidget(this);
    appBar_->setObjectName(QStringLiteral("drawing-app-bar"));
    appBar_->setAttribute(Qt::WA_StyledBackground);
    appBar_->setStyleSheet(QStringLiteral("#drawing-app-bar { background: #1c1c1e; }"));
    auto* bar = new QHBoxLayout(appBar_);
    bar->setContentsMargins(4, 0, 8, 0);
    close_ = iconButton("drawing-close", "close", appBar_);
    title_ = new QLabel(appBar_);
    title_->setObjectName(QStringLiteral("drawing-title"));
    title_->setTextFormat(Qt::PlainText);
    title_->setMinimumWidth(1);
    // Ignored horizontally, so a long title never widens the bar; the text is elided in refresh
    // and on every resize of the title.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fit_ = iconButton("drawing-fit", "fit_screen", appBar_);
    bar->addWidget(close_);
    bar->addWidget(title_, 1);
    bar->addWidget(fit_);
    column->addWidget(appBar_);

    canvas_ = new DrawingCanvas(state_, this);
    column->addWidget(canvas_, 1);
    // The filter places overlays again on canvas resizes, takes focus on canvas clicks, and elides
    // the title again on its resizes.
    canvas_->installEventFilter(this);
    title_->installEventFilter(this);

    // Overlays are children of the canvas, so all placement below is in canvas coordinates.
    legend_ = new DrawingLegend(canvas_);

    stepBar_ = new QFrame(canvas_);
    stepBar_->setObjectName(QStringLiteral("drawing-step-bar"));
    stepBar_->setStyleSheet(
        QStringLiteral("#drawing-step-bar { background: rgba(30,30,30,230); border-radius: 18px; }"));
    auto* steps = new QHBoxLayout(stepBar_);
    steps->setContentsMargins(4, 2, 4, 2);
    stepBack_ = iconButton("drawing-step-back", "chevron_left", stepBar_);
    stepPlace_ = new QLabel(stepBar_);
    stepPlace_->setObjectName(QStringLiteral("drawing-step-place"));
    stepPlace_->setTextFormat(Qt::PlainText);
    stepPlace_->setStyleSheet(lightText(QStringLiteral("white"), 13));
    stepForward_ = iconButton("drawing-step-forward", "chevron_right", stepBar_);
    steps->addWidget(stepBack_);
    steps->addWidget(stepPlace_);
    steps->addWidget(stepForward_);

    info_ = new QFrame(canvas_);
    info_->setObjectName(QStringLiteral("drawing-info"));
    // The info card ignores the mouse; the step bar does not, because its buttons need clicks.
    info_->setAttribute(Qt::WA_TransparentForMouseEvents);
    info_->setStyleSheet(
        QStringLiteral("#drawing-info { background: rgba(28,28,30,242); border-radius: 12px; }"));
    auto* infoColumn = new QVBoxLayout(info_);
    infoColumn->setContentsMargins(12, 10, 12, 10);
    infoText_ = new QLabel(info_);
    infoText_->setObjectName(QStringLiteral("drawing-info-rows"));
    infoText_->setWordWrap(true);
    infoText_->setTextFormat(Qt::RichText);
    infoText_->setStyleSheet(lightText(QStringLiteral("white"), 13));
    infoColumn->addWidget(infoText_);

    bottomLeft_ = new QWidget(canvas_);
    bottomLeft_->setObjectName(QStringLiteral("drawing-rows"));
    bottomLeft_->setAttribute(Qt::WA_TransparentForMouseEvents);
    bottomLeft_->setAttribute(Qt::WA_StyledBackground);
    // The same backing colour as the legend, given through the style sheet.
    bottomLeft_->setStyleSheet(QStringLiteral("#drawing-rows { background: rgba(%1,%2,%3,%4); border-radius: 8px; }")
                                   .arg(kBacking.red())
                                   .arg(kBacking.green())
                                   .arg(kBacking.blue())
                                   .arg(kBacking.alpha()));
    auto* left = new QVBoxLayout(bottomLeft_);
    left->setContentsMargins(6, 4, 6, 4);
    left->setSpacing(2);
    status_ = new QLabel(bottomLeft_);
    status_->setObjectName(QStringLiteral("drawing-status"));
    status_->setTextFormat(Qt::PlainText);
    sizeNotice_ = new QLabel(bottomLeft_);
    sizeNotice_->setObjectName(QStringLiteral("drawing-size-notice"));
    sizeNotice_->setTextFormat(Qt::PlainText);
    sizeNotice_->setStyleSheet(lightText(QStringLiteral("#ffa726"), 12));
    left->addWidget(status_);
    left->addWidget(sizeNotice_);
    // Puts the tool buttons after the title in the bar and the result line into this same left
    // column.
    tools_ = new DrawingToolsBar(state_, bar, title_, canvas_, left, this);
    // Rows wrap at the width the page gives them rather than run under the controls beside them.
    for (QLabel* row : bottomLeft_->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        row->setWordWrap(true);

    part_ = new QLabel(canvas_);
    part_->setObjectName(QStringLiteral("drawing-part"));
    // Part names come from the model: shown as written, never read as markup.
    part_->setTextFormat(Qt::PlainText);
    part_->setAttribute(Qt::WA_TransparentForMouseEvents);
    part_->setStyleSheet(lightText(QStringLiteral("white"), 14));

    empty_ = new QLabel(canvas_);
    empty_->setObjectName(QStringLiteral("drawing-empty"));
    empty_->setAttribute(Qt::WA_TransparentForMouseEvents);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setStyleSheet(lightText(QStringLiteral("#bdbdbd"), 15));

    // View depth, position numbers, colours (before the fit button) and the section buttons.
    options_ = new DrawingOptions(state_, bar, bar->indexOf(fit_), canvas_, this);
    tools_->addPhoneExtra(options_->compactDepthButton());

    connect(close_, &QToolButton::clicked, this, &QWidget::close);
    connect(canvas_, &DrawingCanvas::backRequested, this, &QWidget::close);
    connect(fit_, &QToolButton::clicked, this, [this] {
        state_->fit();
        setFocus();
    });
    connect(stepBack_, &QToolButton::clicked, this, [this] {
        // The returned task is not awaited: the click handler returns at once, and busy checks in
        // the state guard against overlapping steps.
        QCoro::Task<> stepping = state_->stepPlane(-1);
        Q_UNUSED(stepping);
    });
    connect(stepForward_, &QToolButton::clicked, this, [this] {
        QCoro::Task<> stepping = state_->stepPlane(+1);
        Q_UNUSED(stepping);
    });
    connect(state_, &SectionDrawingPageState::changed, this, &SectionDrawingPage::refresh);
    // Fills texts and places overlays before the first show.
    refresh();
}

SectionDrawingPage::~SectionDrawingPage() {
    // closeEvent does not run when the page is destroyed without being closed, so the state is
    // closed here as well.
    state_->close();
}

void SectionDrawingPage::refresh() {
    // A drawing is always expected here; refresh dereferences it without a check.
    const SectionDrawing& d = *state_->drawing();
    const bool phone = this->phone();
    appBar_->setFixedHeight(phone ? 48 : 56);
    close_->setToolTip(qv::tr("Kapat"));
    fit_->setToolTip(qv::tr("Tümünü sığdır"));
    title_->setStyleSheet(lightText(QStringLiteral("white"), phone ? 15 : 18));
    const QString title = qv::tr(d.title());
    title_->setToolTip(title);
    // Elided to the label's current width, with a floor of 1 so a not-yet-laid-out label still
    // gets a width.
    title_->setText(title_->fontMetrics().elidedText(title, Qt::ElideRight, std::max(1, title_->width())));

    std::vector<DrawingRole> roles;
    // A fixed order of roles, keeping only those the drawing has.
    for (const DrawingRole role :
         {DrawingRole::plate, DrawingRole::profile, DrawingRole::face, DrawingRole::near, DrawingRole::far})
        if (std::find(d.roles().begin(), d.roles().end(), role) != d.roles().end()) roles.push_back(role);
    legend_->setRoles(std::move(roles));
    // No legend in part-colour mode or for a drawing with no lines.
    legend_->setVisible(!state_->partColours() && !d.lines().empty());

    const std::optional<QString> place = state_->planeLabel();
    // The step bar needs both the step callback and a label for the current plane.
    const bool steps = state_->callbacks().stepPlane && place;
    stepBar_->setVisible(steps);
    if (steps) {
        stepPlace_->setText(qv::tr(*place));
        stepBack_->setToolTip(qv::tr("Önceki posta / hat"));
        stepForward_->setToolTip(qv::tr("Sonraki posta / hat"));
        // Both step buttons are disabled while a request runs.
        stepBack_->setEnabled(!state_->busy());
        stepForward_->setEnabled(!state_->busy());
    }

    const std::vector<DrawingInfoRow> rows = state_->cardRows();
    QStringList lines;
    // Labels and values are escaped because the info text is rich text; only the bold and
    // line-break tags are markup.
    for (const DrawingInfoRow& row : rows)
        lines << qv::tr(row.label).toHtmlEscaped() + QStringLiteral("&nbsp;&nbsp;<b>") +
                     qv::tr(row.value).toHtmlEscaped() + QStringLiteral("</b>");
    infoText_->setText(lines.join(QStringLiteral("<br>")));
    info_->setVisible(!rows.empty());

    // On a phone the status row is hidden while a line is picked with no tool and no notice.
    const bool hideStatus =
        phone && !state_->notice() && state_->tool() == DrawingTool::none && state_->pickedLine();
    status_->setVisible(!hideStatus);
    status_->setText(qv::tr(state_->statusText(phone)));
    status_->setStyleSheet(lightText(QStringLiteral("#bdbdbd"), phone ? 12 : 13));
    const std::optional<QString> notice = state_->sizeNotice();
    sizeNotice_->setVisible(notice.has_value());
    if (notice) sizeNotice_->setText(qv::tr(*notice));

    const std::optional<QString> part = state_->partText();
    part_->setVisible(part.has_value());
    if (part) part_->setText(qv::tr(*part));

    tools_->refresh(phone);
    // A crosshair while a tool is active. When the tool ends, the crosshair becomes an open hand;
    // other cursors the canvas set are left alone.
    if (state_->tool() != DrawingTool::none)
        canvas_->setCursor(Qt::CrossCursor);
    else if (canvas_->cursor().shape() == Qt::CrossCursor)
        canvas_->setCursor(Qt::OpenHandCursor);

    options_->refresh(phone);
    empty_->setVisible(d.lines().empty());
    empty_->setText(qv::tr("Bu düzlem görünen hiçbir parçayı kesmiyor."));

    // Placed last, because the sizes and visibility set above decide where everything goes.
    placeOverlays();
    canvas_->update();
}

namespace {

// `r` moved up until it is clear of every non-empty rectangle of `taken`, 4 pixels above the one it
// met; rectangles below and beside it stay where they are.
QRect liftClear(QRect r, const std::vector<QRect>& taken) {
    // The loop repeats until a full pass moves nothing, since lifting clear of one rectangle can
    // run into another. Each move lifts `r` strictly upward, so the loop ends.
    constexpr int kAir = 4;
    for (bool moved = true; moved;) {
        moved = false;
        for (const QRect& other : taken) {
            if (other.isEmpty() || r.isEmpty() || !r.intersects(other.adjusted(-kAir, -kAir, kAir, kAir)))
                continue;
            // QRect's bottom is inclusive, so top − 4 − 1 leaves exactly 4 empty pixels. Against a
            // rectangle whose top is 480, `r` ends with its bottom at 475.
            r.moveBottom(other.top() - kAir - 1);
            moved = true;
        }
    }
    return r;
}

// The widest line among the shown labels of `block`, each text on one line.
int widestLine(const QWidget* block) {
    int widest = 0;
    // Hidden labels do not count, and 2 px absorbs rounding. The result is 0 when every label is
    // hidden, which hides the whole block.
    for (const QLabel* label : block->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (!label->isHidden())
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(label->text()) + 2);
    return widest;
}

}  // namespace

void SectionDrawingPage::placeOverlays() {
    const int W = canvas_->width(), H = canvas_->height();
    const bool phone = this->phone();
    // 12 px on the left, and on the right 12 wide or 96 on a phone. On a 400 px phone canvas the
    // rows get 400 − 12 − 96 − 12 = 280 px, minus the padding.
    legend_->fitTo(std::max(1, W - 12 - (phone ? 96 : 12) - 2 * DrawingLegend::kPadding));
    legend_->move(12, 12);
    // The section button goes below the legend, or 12 px from the top without one; the phone pill
    // sits 10 px above the bottom.
    tools_->place(W, H, legend_->isVisible() ? legend_->y() + legend_->height() : 12, 10);

    // The bottom rows, lowest first; each one that would meet a row already placed moves up above
    // it, so none covers another at any width. Wide: the result and status rows and the part name
    // at the bottom, the step bar above them, the info column at the right. Phone: the floating tool
    // bar, the step bar, the rows, the info column, each above the one before.
    std::vector<QRect> taken;
    // The phone pill is reserved first, so everything else stacks above it.
    if (phone && tools_->phoneHeight() > 0) taken.push_back(tools_->phoneGeometry());
    // The distance of the rows from the canvas bottom: on a phone 112 with the step bar and 64
    // without, and 10 in the wide layout.
    const int base = phone ? (stepBar_->isVisible() ? 112 : 64) : 10;
    const int stepBottom = phone ? 66 : 44;
    const auto placeStepBar = [&] {
        stepBar_->adjustSize();
        const QRect wanted((W - stepBar_->width()) / 2, H - stepBottom - stepBar_->height(), stepBar_->width(),
                           stepBar_->height());
        const QRect placed = liftClear(wanted, taken);
        stepBar_->move(placed.topLeft());
        // A hidden step bar is still moved but reserves no space.
        if (stepBar_->isVisible()) taken.push_back(placed);
    };
    if (phone) placeStepBar();

    // The part name at the right end of the rows' line, leaving the rows a third of the line (they
    // wrap in it), cut with an ellipsis beyond that.
    const int line = std::max(1, W - 24);
    QRect partRect;
    if (const std::optional<QString> part = state_->partText(); part && !part_->isHidden()) {
        const QString text = qv::tr(*part);
        const int most = std::max(80, line - std::max(line / 3, 160) - 16);
        part_->setText(part_->fontMetrics().elidedText(text, Qt::ElideRight, most));
        // A tooltip only when the name was cut.
        part_->setToolTip(part_->text() == text ? QString() : text);
        part_->adjustSize();
        partRect = QRect(W - 12 - part_->width(), H - base - part_->height(), part_->width(), part_->height());
    }
    // The rows wrap at the width the part name leaves them.
    const int rowsWidth = std::max(1, line - (partRect.isEmpty() ? 0 : partRect.width() + 16));
    const QMargins pad = bottomLeft_->layout()->contentsMargins();
    // The block shrinks to its widest text, margins included, but never beyond the width left
    // beside the part name.
    const int blockWidth = std::min(rowsWidth, widestLine(bottomLeft_) + pad.left() + pad.right());
    bottomLeft_->setFixedWidth(std::max(1, blockWidth));
    // The height is taken at the wrapped width, so wrapped rows get their full height.
    bottomLeft_->setFixedHeight(std::max(1, bottomLeft_->layout()->totalHeightForWidth(blockWidth)));
    // Shifted by the margins, so the text itself starts 12 px from the left and its lowest line
    // sits `base` above the bottom.
    QRect rowsRect(12 - pad.left(), H - base - bottomLeft_->height() + pad.bottom(), bottomLeft_->width(),
                   bottomLeft_->height());
    rowsRect = liftClear(rowsRect, taken);
    if (!partRect.isEmpty()) partRect = liftClear(partRect, taken);
    bottomLeft_->move(rowsRect.topLeft());
    // Shown only while some row has text.
    bottomLeft_->setVisible(widestLine(bottomLeft_) > 0);
    part_->move(partRect.topLeft());
    if (widestLine(bottomLeft_) > 0) taken.push_back(rowsRect);
    // An empty part rectangle is skipped by liftClear and by the fit margins.
    taken.push_back(partRect);
    // In the wide layout the step bar is placed after the rows, so it lifts above them.
    if (!phone) placeStepBar();

    // The info card with the section buttons under it, above everything placed so far that it meets.
    const int rightBottom = phone ? base + 30 : 44;
    infoText_->setMaximumWidth(300 - 24);
    info_->setMaximumWidth(300);
    info_->adjustSize();
    // This first call only measures the buttons' height at the default bottom; the second call
    // below places them at the lifted column's bottom.
    const int sectionsHeight = options_->placeSectionButtons(W - 12, H - rightBottom);
    const int infoHeight = info_->isHidden() ? 0 : info_->height() + (sectionsHeight ? 8 : 0);
    // At least 1 px wide when only the buttons show, so the column is not empty and still gets
    // lifted.
    const int columnWidth = std::max(info_->isHidden() ? 0 : info_->width(), sectionsHeight ? 1 : 0);
    QRect column(W - 12 - columnWidth, H - rightBottom - sectionsHeight - infoHeight, columnWidth,
                 sectionsHeight + infoHeight);
    if (!column.isEmpty()) column = liftClear(column, taken);
    const int columnBottom = column.isEmpty() ? H - rightBottom : column.bottom() + 1;
    options_->placeSectionButtons(W - 12, columnBottom);
    // The card sits above the section buttons, 8 px apart when there are any.
    info_->move(W - 12 - info_->width(), columnBottom - (sectionsHeight ? sectionsHeight + 8 : 0) - info_->height());

    // The empty notice covers the whole canvas and centres its text in it.
    empty_->setGeometry(0, 0, W, H);
    legend_->raise();
    stepBar_->raise();

    // Fitting keeps the drawing clear of the app bar (above the canvas already), the legend and the
    // bottom rows.
    int top = 0;
    // Fit margins: the top stays 8 px below the legend, and the bottom keeps clear of the highest
    // placed rectangle plus 8. With H = 600 and the highest top at 500, the bottom margin is 108.
    if (!legend_->isHidden()) top = legend_->geometry().bottom() + 1 + 8;
    int bottom = 0;
    for (const QRect& r : taken)
        if (!r.isEmpty()) bottom = std::max(bottom, H - r.top() + 8);
    state_->setFitMargins(QMarginsF(0, top, 0, bottom));
}

void SectionDrawingPage::keyPressEvent(QKeyEvent* event) {
    // Only presses count: a held arrow steps once.
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    switch (event->key()) {
        case Qt::Key_Escape:
            // Drops pending tool input, else the tool; the page never closes on Escape.
            state_->escape();
            event->accept();
            return;
        case Qt::Key_Right:
        case Qt::Key_Left: {
            // As with the step buttons, the task is not awaited.
            QCoro::Task<> stepping = state_->stepPlane(event->key() == Qt::Key_Right ? +1 : -1);
            Q_UNUSED(stepping);
            event->accept();
            return;
        }
        default:
            // Other keys go to the base class.
            QWidget::keyPressEvent(event);
    }
}

void SectionDrawingPage::mousePressEvent(QMouseEvent* event) {
    // The mouse back button closes the page, like the canvas's back request.
    if (event->button() == Qt::BackButton) {
        close();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SectionDrawingPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The app bar height, text sizes and elided texts depend on the new size.
    refresh();
}

void SectionDrawingPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Focus, so Escape and the arrow keys reach the page from the start.
    setFocus();
    refresh();
}

void SectionDrawingPage::closeEvent(QCloseEvent* event) {
    state_->close();
    QWidget::closeEvent(event);
}

void SectionDrawingPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Every text is translated through qv::tr at refresh time, so a language change runs refresh
    // again.
    if (event->type() == QEvent::LanguageChange) refresh();
}

bool SectionDrawingPage::eventFilter(QObject* watched, QEvent* event) {
    // The canvas takes its new size after the page's resize, so overlays are placed again from the
    // canvas's own size.
    if (watched == canvas_ && event->type() == QEvent::Resize) placeOverlays();
    // A click on the canvas takes focus back to the page, so keys keep reaching keyPressEvent.
    if (watched == canvas_ && event->type() == QEvent::MouseButtonPress) setFocus();
    if (watched == title_ && event->type() == QEvent::Resize) {
        // One line, cut with an ellipsis at the width the bar gives it.
        const QString title = qv::tr(state_->drawing()->title());
        title_->setText(
            title_->fontMetrics().elidedText(title, Qt::ElideRight, std::max(1, title_->width())));
    }
    // Events are watched, never consumed.
    return QWidget::eventFilter(watched, event);
}

}  // namespace qv
