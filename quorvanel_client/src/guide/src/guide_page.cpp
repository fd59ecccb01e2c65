/*
 * Builds the guide page: a bar with the close, title and language buttons, a search field, and a
 * scrolling, centred column of topic tiles, or an empty-state label in its place. Each change of
 * the search text or the locale runs rebuildList. rebuildList deletes every tile, asks filterGuide
 * for the listing and builds new tiles. Each tile's open state comes from expanded_, keyed by
 * topic id and by whether the page is browsing or searching. Toggling a tile's header shows or
 * hides its steps and writes the state back, so a rebuild reopens what the user left open.
 */
#include <icons/font_icon.h>
#include <guide/guide_page.h>
#include <guide/guide_topics.h>
#include <l10n/app_locale.h>
#include <l10n/language_button.h>
#include <l10n/tr.h>

#include <QAbstractButton>
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr int kColumnWidth = 820;
constexpr int kBullet = 5;

// The palette's Highlight colour serves as the primary colour of the topic icons and the bullets.
QColor primaryOf(const QWidget& widget) {
    return widget.palette().color(QPalette::Highlight);
}

// The clickable head of a topic tile: icon, title and summary, and an arrow showing the open state.
// Its labels let mouse presses through to it.
class TileHeader : public QAbstractButton {
public:
    // Checked means open. makeTile connects to toggled to show the steps, so the header itself
    // only holds the state and draws the arrow.
    TileHeader(const GuideTopic& topic, bool english, bool open, QWidget* parent) : QAbstractButton(parent) {
        setCheckable(true);
        setChecked(open);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("guide-header-") + topic.id);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(16);
        auto* icon = new QLabel;
        // The icon colour is read from the parent, so a parent must be passed.
        icon->setPixmap(fontIcon(topic.icon, primaryOf(*parent)).pixmap(24, 24));
        icon->setAlignment(Qt::AlignTop);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = new QLabel(topic.title.in(english));
        title->setObjectName(QStringLiteral("guide-topic-") + topic.id);
        QFont titleFont = title->font();
        titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
        titleFont.setWeight(QFont::DemiBold);
        title->setFont(titleFont);
        auto* summary = new QLabel(topic.summary.in(english));
        summary->setObjectName(QStringLiteral("guide-summary-") + topic.id);
        summary->setWordWrap(true);
        summary->setForegroundRole(QPalette::PlaceholderText);
        texts->addWidget(title);
        texts->addWidget(summary);
        row->addLayout(texts, 1);
        arrow_ = new QLabel;
        row->addWidget(arrow_, 0, Qt::AlignVCenter);
        // With the labels transparent to the mouse, a click anywhere on the header reaches the
        // button and toggles it.
        for (QLabel* label : {icon, title, summary, arrow_})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(this, &QAbstractButton::toggled, this, [this] { showArrow(); });
        showArrow();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Draws only a faint text-coloured tint while hovered or focused; otherwise the tile's own
        // background shows.
        if (!underMouse() && !hasFocus()) return;
        QPainter painter(this);
        QColor hover = palette().color(QPalette::Text);
        hover.setAlpha(18);
        painter.fillRect(rect(), hover);
    }

private:
    void showArrow() {
        // Runs once at construction and again on every toggle, so the arrow always matches the
        // checked state.
        arrow_->setPixmap(
            fontIcon(isChecked() ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                     palette().color(QPalette::PlaceholderText))
                .pixmap(24, 24));
    }

    QLabel* arrow_;
};

// A small round bullet in the primary colour, centred on the height of a step's first line.
class Bullet : public QWidget {
public:
    explicit Bullet(int lineHeight, QWidget* parent = nullptr) : QWidget(parent) {
        // The height is one step line, so with top alignment the vertically centred dot sits on
        // the step's first line.
        setFixedSize(kBullet, lineHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(primaryOf(*this));
        // A line height of 22 puts the 5 px dot at y 8.5.
        painter.drawEllipse(QRectF(0, (height() - kBullet) / 2.0, kBullet, kBullet));
    }
};

// One topic: the header and, while open, its shown steps.
QWidget* makeTile(const GuideListing& listing, bool english, bool open, QWidget* parent,
                  std::function<void(bool)> onToggled) {
    const GuideTopic& topic = *listing.topic;
    auto* tile = new QFrame(parent);
    tile->setObjectName(QStringLiteral("guide-tile-") + topic.id);
    // The selector names this one frame, so the rounded base background does not pass to the
    // labels inside it.
    tile->setStyleSheet(
        QStringLiteral("QFrame#guide-tile-%1 { background: palette(base); border-radius: 12px; }")
            .arg(topic.id));
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new TileHeader(topic, english, open, tile);
    column->addWidget(header);

    auto* body = new QWidget(tile);
    body->setObjectName(QStringLiteral("guide-steps-") + topic.id);
    auto* steps = new QVBoxLayout(body);
    // A left margin of 56 lines the steps up under the title: header margin 16, icon 24, spacing
    // 16.
    steps->setContentsMargins(56, 0, 20, 14);
    steps->setSpacing(8);
    for (int index : listing.steps) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* step = new QLabel;
        // No stretch beside the step: it would make the tile grow with the list's free space.
        row->addWidget(new Bullet(int(step->fontMetrics().height() * 1.4)), 0, Qt::AlignTop);
        // Names use the step's index in the topic, not its position in the filtered list.
        step->setObjectName(QStringLiteral("guide-step-%1-%2").arg(topic.id).arg(index));
        step->setTextFormat(Qt::RichText);
        step->setWordWrap(true);
        step->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        step->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The 140% line height matches the bullet's height of 1.4 lines, which keeps the dot
        // beside the first line.
        step->setText(QStringLiteral("<div style=\"line-height:140%\">") +
                      guideStepHtml(topic.steps[size_t(index)].in(english)) + QStringLiteral("</div>"));
        row->addWidget(step, 1);
        steps->addLayout(row);
    }
    body->setVisible(open);
    column->addWidget(body);
    // With body as the context, the connection ends when rebuildList deletes the tile.
    QObject::connect(header, &QAbstractButton::toggled, body,
                     [body, onToggled = std::move(onToggled)](bool on) {
                         body->setVisible(on);
                         onToggled(on);
                     });
    return tile;
}

}  // namespace

GuidePage::GuidePage(AppLocale* locale, QWidget* parent)
    : QWidget(parent), locale_(locale ? locale : &AppLocale::instance()) {
    setObjectName(QStringLiteral("guide-page"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    close_ = new QToolButton;
    close_->setObjectName(QStringLiteral("guide-close"));
    close_->setAutoRaise(true);
    close_->setIconSize(QSize(24, 24));
    close_->setIcon(fontIcon(QStringLiteral("close"), palette().color(QPalette::ButtonText)));
    // The click closes the page widget itself, which ends the page.
    connect(close_, &QToolButton::clicked, this, &QWidget::close);
    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("guide-title"));
    QFont titleFont = title_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 12, 8);
    bar->setSpacing(12);
    bar->addWidget(close_);
    bar->addWidget(title_, 1);
    bar->addWidget(new LanguageButton(nullptr, locale_));

    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("guide-search"));
    search_->setMaximumWidth(kColumnWidth);
    search_->addAction(fontIcon(QStringLiteral("search"), palette().color(QPalette::PlaceholderText), 20),
                       QLineEdit::LeadingPosition);
    // Each edit rebuilds the whole list; the slot takes no argument and rereads the field.
    connect(search_, &QLineEdit::textChanged, this, &GuidePage::rebuildList);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 4, 16, 8);
    searchRow->addStretch();
    // The field takes the free width up to its maximum; beyond that, the stretches on both sides
    // centre it.
    searchRow->addWidget(search_, 100);
    searchRow->addStretch();

    // The list scrolls at the window's edge; its column is centred and at most 820 pixels wide.
    list_ = new QScrollArea;
    list_->setObjectName(QStringLiteral("guide-list"));
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(16, 8, 16, 24);
    centring->addStretch();
    column_ = new QWidget;
    column_->setObjectName(QStringLiteral("guide-column"));
    column_->setMaximumWidth(kColumnWidth);
    tiles_ = new QVBoxLayout(column_);
    tiles_->setContentsMargins(0, 0, 0, 0);
    tiles_->setSpacing(10);
    // Same centring as the search row: the column takes the width up to 820 pixels, and wider
    // windows leave equal space on both sides.
    centring->addWidget(column_, 100);
    centring->addStretch();
    list_->setWidget(content);
    // Neither the content nor the viewport fills, so the page's Window background shows behind the
    // tiles.
    list_->viewport()->setAutoFillBackground(false);

    empty_ = new QLabel;
    empty_->setObjectName(QStringLiteral("guide-empty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setForegroundRole(QPalette::PlaceholderText);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addLayout(bar);
    page->addLayout(searchRow);
    page->addWidget(list_, 1);
    // Both share the height below the search row; rebuildList shows only one of them at a time.
    page->addWidget(empty_, 1);

    // retranslate ends by rebuilding the list, so the tiles take the new language while the query
    // stays in the field.
    connect(locale_, &AppLocale::changed, this, &GuidePage::retranslate);
    retranslate();
}

QCoro::Task<> GuidePage::open(ShowPage showPage, AppLocale* locale) {
    AppLocale& appLocale = locale ? *locale : AppLocale::instance();
    // The page is given the same resolved locale that was marked.
    appLocale.markGuideSeen();
    co_await showPage(std::make_unique<GuidePage>(&appLocale));
}

bool GuidePage::isExpanded(const QString& id) const {
    // Both widgets exist only for topics in the current listing, so an unlisted id reads as
    // closed.
    const auto* title = findChild<QLabel*>(QStringLiteral("guide-topic-") + id);
    const auto* header = findChild<QAbstractButton*>(QStringLiteral("guide-header-") + id);
    return title && header && header->isChecked();
}

QString GuidePage::storageKey(const QString& id) const {
    // Trimmed like filterGuide's query, so a query of blanks counts as browsing and uses the
    // browsing states.
    const bool browsing = search_->text().trimmed().isEmpty();
    return QStringLiteral("guide-") + id + (browsing ? QStringLiteral("-true") : QStringLiteral("-false"));
}

void GuidePage::retranslate() {
    close_->setToolTip(qv::tr("Kapat"));
    title_->setText(qv::tr("Rehber"));
    search_->setPlaceholderText(qv::tr("Rehberde ara"));
    empty_->setText(qv::tr("Aramayla eşleşen konu yok."));
    rebuildList();
}

void GuidePage::rebuildList() {
    // Old tiles are deleted at once, so findChild in isExpanded cannot meet a stale header. The
    // previous stretch has no widget and goes with its item.
    while (QLayoutItem* item = tiles_->takeAt(0)) {
        if (QWidget* widget = item->widget()) delete widget;
        delete item;
    }
    const bool english = locale_->language() == AppLanguage::en;
    const bool browsing = search_->text().trimmed().isEmpty();
    const std::vector<GuideListing> listed = filterGuide(guideTopics(), search_->text(), english);
    for (size_t i = 0; i < listed.size(); ++i) {
        const QString key = storageKey(listed[i].topic->id);
        // A stored state wins. Otherwise a search opens every tile, and browsing opens only index
        // 0.
        const bool open = expanded_.value(key, !browsing || i == 0);
        QWidget* tile =
            makeTile(listed[i], english, open, column_, [this, key](bool on) { expanded_[key] = on; });
        tiles_->addWidget(tile);
        tile->show();  // at once, not at the layout's next pass
    }
    // When the tiles are shorter than the viewport, the stretch keeps them at the top.
    tiles_->addStretch();
    // An empty listing hides the scroll area and shows the no-match label in its place.
    list_->setVisible(!listed.empty());
    empty_->setVisible(listed.empty());
}

}  // namespace qv
