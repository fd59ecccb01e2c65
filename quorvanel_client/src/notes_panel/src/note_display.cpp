/*
 * Turns note data into what the notes screens show and paints the small shared widgets. The free
 * functions give relative times, colours and icon names for kinds, statuses and priorities, avatar
 * initials and colours, and history texts. StatusPill and NoteSteps take their colours and icons
 * from statusColour and statusIconName, and NoteAvatar takes its initials and fill from
 * avatarInitials and avatarColour. plainLabel and plainToolTip keep text that users or the server
 * wrote from being read as markup. The only shared state is a static regular expression in
 * avatarInitials.
 */
#include "notes_panel/note_display.h"

#include <elided_text/elided_label.h>
#include <icons/font_icon.h>
#include <l10n/tr.h>
#include <notes/note_book.h>

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <array>

namespace qv {

namespace {

// Carries a full alpha byte and is used through fromRgba, while the 24-bit colours below go
// through fromRgb, which makes them opaque.
constexpr QRgb kDarkText = 0xFF1F1F1F;

// fromRgb ignores any alpha byte, so the alpha is set afterwards; the status pill uses this for
// its 16% tinted fill.
QColor withAlpha(QRgb rgb, double alpha) {
    QColor c = QColor::fromRgb(rgb);
    c.setAlphaF(alpha);
    return c;
}

// Callers pass weights 500 or 700, which are cast to QFont::Weight as they are.
QFont smallFont(const QFont& base, int pixelSize, int weight) {
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

}  // namespace

std::int64_t noteNow(const NoteClock& clock) {
    // An empty std::function tests false, so without an injected clock the wall clock is used.
    return clock ? clock() : QDateTime::currentSecsSinceEpoch();
}

QString noteAgo(std::int64_t time, std::int64_t now) {
    // A time below 1 is treated as unset and shows nothing.
    if (time < 1) return QString();
    const std::int64_t d = now - time;
    // A future time (d < 0) or one 48 hours old or more falls back to the absolute noteTime.
    if (d < 0 || d >= 48 * 3600) return noteTime(time);
    const std::int64_t minutes = d / 60;
    if (minutes < 1) return qv::tr("az önce");
    // The count is put into the text before qv::tr sees it. Example: d = 600 gives minutes 10 and
    // "10 dk önce"; d = 30 gives minutes 0 and "az önce".
    if (minutes < 60) return qv::tr(QStringLiteral("%1 dk önce").arg(minutes));
    const std::int64_t hours = d / 3600;
    // Hours 24 to 47 become "dün". Example: d = 90000 gives hours 25; d = 7200 gives hours 2 and
    // "2 sa önce".
    if (hours > 23) return qv::tr("dün");
    return qv::tr(QStringLiteral("%1 sa önce").arg(hours));
}

QString noteAgo(std::int64_t time) {
    return noteAgo(time, QDateTime::currentSecsSinceEpoch());
}

QRgb kindColour(NoteKind kind) {
    switch (kind) {
        case NoteKind::info:
            return 0xFFE9A8;
        case NoteKind::issue:
            return 0xFF8A80;
        case NoteKind::question:
            return 0x82B1FF;
        case NoteKind::task:
            return 0xFFB74D;
    }
    // Reached only for a value outside the four kinds; it falls back to info's colour.
    return 0xFFE9A8;
}

QRgb noteAccent(const Note& note) {
    // Approval overrides the kind's colour, so every approved note gets the same green accent.
    return note.status == NoteStatus::approved ? 0xA5D6A7 : kindColour(note.kind);
}

QRgb statusColour(NoteStatus status) {
    switch (status) {
        case NoteStatus::open:
            return 0xFFB74D;
        case NoteStatus::done:
            return 0x82B1FF;
        case NoteStatus::approved:
            return 0xA5D6A7;
    }
    return 0xFFB74D;
}

const char* statusIconName(NoteStatus status) {
    switch (status) {
        case NoteStatus::open:
            return "radio_button_unchecked";
        case NoteStatus::done:
            return "task_alt";
        case NoteStatus::approved:
            return "verified";
    }
    return "radio_button_unchecked";
}

QRgb priorityColour(int priority) {
    // Any priority of 2 or more takes the red colour, not just 2.
    return priority >= 2 ? 0xFF8A80 : 0xFFB74D;
}

QString avatarInitials(const QString& name) {
    // Unicode white space (no-break space among it), as trimmed() takes it.
    static const QRegularExpression blanks(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    // Trims, then splits on runs of Unicode white space and drops empty pieces. Example: "  ayşe
    // yılmaz " gives two pieces and the initials "AY".
    const QStringList pieces = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return QStringLiteral("?");
    const auto first = [](const QString& piece) {
        // Cutting at the first grapheme boundary keeps a letter together with its combining marks
        // or surrogate pair; when no boundary is found, one UTF-16 unit is taken.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece);
        const qsizetype end = finder.toNextBoundary();
        return piece.left(end > 0 ? end : 1);
    };
    QString initials = first(pieces[0]);
    if (pieces.size() > 1) initials += first(pieces[1]);
    // QString's mapping is the language-neutral one: i becomes I, never İ.
    return initials.toUpper();
}

QRgb avatarColour(const QString& username) {
    static constexpr std::array<QRgb, 7> palette = {0x80CBC4, 0x90CAF9, 0xCE93D8, 0xFFCC80,
                                                    0xA5D6A7, 0xF48FB1, 0xB0BEC5};
    std::int64_t h = 0;
    // Taking the value modulo 2^31 at each step keeps h non-negative and well inside int64, so the
    // index below is always 0 to 6. Example: "a" gives h = 97, 97 % 7 = 6, so 0xB0BEC5.
    for (QChar c : username) h = (31 * h + c.unicode()) % 2147483648LL;
    return palette[static_cast<std::size_t>(h % 7)];
}

QString noteEventText(const NoteEvent& event, const NoteBook& book) {
    // Events are matched by their what string; an unknown kind is shown as its raw string,
    // untranslated.
    if (event.what == "created") return qv::tr("notu yazdı");
    if (event.what == "edited") return qv::tr("notu düzenledi");
    if (event.what == "status") {
        if (event.detail == "done") return qv::tr("\"yapıldı\" dedi");
        if (event.detail == "approved") return qv::tr("onayladı");
        // Any status detail other than done or approved reads as a reopening.
        return qv::tr("yeniden açtı");
    }
    if (event.what == "assigned") {
        // An empty detail means the assignee was removed; otherwise the user name is turned into a
        // display name through the book.
        if (event.detail.empty()) return qv::tr("atamayı kaldırdı");
        return qv::tr("atadı") + QStringLiteral(": ") + QString::fromStdString(book.nameOf(event.detail));
    }
    return QString::fromStdString(event.what);
}

// --- StatusPill ---

StatusPill::StatusPill(NoteStatus status, QWidget* parent) : QWidget(parent), status_(status) {
    setObjectName(QStringLiteral("note-status-pill"));
    setToolTip(qv::tr(label(status)));
}

QSize StatusPill::sizeHint() const {
    const QFontMetrics metrics(smallFont(font(), 11, 700));
    // Left padding 8, icon 14 and gap 4 make the 26 pixels at which paintEvent starts the text,
    // plus 10 on the right.
    return {8 + 14 + 4 + metrics.horizontalAdvance(qv::tr(label(status_))) + 10, 22};
}

void StatusPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRgb colour = statusColour(status_);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(colour, 0.16));
    p.drawRoundedRect(rect(), 10, 10);
    // The 14-pixel icon is centred vertically at x = 8.
    fontIcon(QString::fromLatin1(statusIconName(status_)), QColor::fromRgb(colour), 14)
        .paint(&p, QRect(8, (height() - 14) / 2, 14, 14));
    p.setPen(QColor::fromRgb(colour));
    p.setFont(smallFont(font(), 11, 700));
    p.drawText(rect().adjusted(26, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, qv::tr(label(status_)));
}

// --- NoteTag ---

NoteTag::NoteTag(const QString& text, QRgb colour, QWidget* parent)
    : QWidget(parent), text_(text), colour_(colour) {}

QSize NoteTag::sizeHint() const {
    const QFontMetrics metrics(smallFont(font(), 10, 700));
    // Six pixels of padding on each side of the text.
    return {metrics.horizontalAdvance(text_) + 12, 18};
}

void NoteTag::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(colour_));
    p.drawRoundedRect(rect(), 8, 8);
    p.setPen(QColor::fromRgba(kDarkText));
    p.setFont(smallFont(font(), 10, 700));
    p.drawText(rect(), Qt::AlignCenter, text_);
}

// --- NoteAvatar ---

NoteAvatar::NoteAvatar(const QString& name, const QString& username, int diameter, QWidget* parent)
    : QWidget(parent), initials_(avatarInitials(name)), fill_(avatarColour(username)) {
    // A fixed square keeps drawEllipse a circle.
    setFixedSize(diameter, diameter);
    setToolTip(plainToolTip(name));
}

void NoteAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(fill_));
    p.drawEllipse(rect());
    QFont f = font();
    // The initials take 40% of the diameter, at least 6 pixels. Example: a diameter of 32 gives 12
    // pixels.
    f.setPixelSize(std::max(6, static_cast<int>(width() * 0.4)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor::fromRgba(kDarkText));
    p.drawText(rect(), Qt::AlignCenter, initials_);
}

// --- NoteSteps ---

NoteSteps::NoteSteps(NoteStatus status, QWidget* parent) : QWidget(parent), status_(status) {
    setObjectName(QStringLiteral("note-steps"));
    setMinimumHeight(48);
}

QSize NoteSteps::sizeHint() const {
    return {320, 48};
}

bool NoteSteps::reached(int index) const {
    // Compares the index with the status's underlying value, so open reaches step 0 only and
    // approved reaches all three.
    return index <= static_cast<int>(status_);
}

QColor NoteSteps::markColour(int index) const {
    if (reached(index)) return QColor::fromRgb(statusColour(kNoteStatuses[static_cast<std::size_t>(index)]));
    // Steps not yet reached take the palette's Mid colour.
    return palette().color(QPalette::Mid);
}

void NoteSteps::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int columns = 3;
    // Example: a width of 320 gives cells of about 106.7 pixels, with centres at about 53, 160 and
    // 267.
    const double cell = width() / double(columns);
    for (int i = 0; i < columns; ++i) {
        const NoteStatus step = kNoteStatuses[static_cast<std::size_t>(i)];
        const QColor colour = markColour(i);
        const QPointF centre(cell * (i + 0.5), 12);
        if (i > 0) {
            p.setPen(QPen(colour, 2));
            // The joining line runs from 14 pixels after the previous centre to 14 before this
            // one, clearing the 22-pixel icons, and takes this step's colour, so it is coloured
            // only once this step is reached.
            p.drawLine(QPointF(cell * (i - 0.5) + 14, 12), QPointF(centre.x() - 14, 12));
        }
        // Unreached steps show an empty circle, the current step its status icon, and passed steps
        // a check.
        const char* icon = !reached(i)       ? "radio_button_unchecked"
                           : step == status_ ? statusIconName(step)
                                             : "check_circle";
        fontIcon(QString::fromLatin1(icon), colour, 22).paint(&p, QRect(int(centre.x()) - 11, 1, 22, 22));
        p.setFont(smallFont(font(), 11, step == status_ ? 700 : 500));
        p.setPen(reached(i) ? colour : palette().color(QPalette::PlaceholderText));
        p.drawText(QRectF(cell * i, 26, cell, 18), Qt::AlignHCenter | Qt::AlignTop, qv::tr(label(step)));
    }
}

// --- labels ---

QString plainToolTip(const QString& text) {
    // Empty text stays empty so no tool tip appears; other text is escaped into a paragraph.
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    // What users and the server wrote is never read as markup, and no link in it opens.
    label->setTextFormat(Qt::PlainText);
    label->setOpenExternalLinks(false);
    // No text interaction: the text can't be selected and no link in it responds.
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setText(text);
    return label;
}

QWidget* noteMeta(const char* icon, const QString& text, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("note-meta"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // The secondary colour is read from the palette once, when the row is built.
    const QColor secondary = box->palette().color(QPalette::PlaceholderText);
    auto* glyph = new QLabel(box);
    glyph->setPixmap(fontIcon(QString::fromLatin1(icon), secondary, 14).pixmap(14, 14));
    row->addWidget(glyph);
    auto* line = new ElidedLabel(text, box);
    line->setObjectName(QStringLiteral("note-meta-text"));
    QFont f = line->font();
    f.setPixelSize(11);
    line->setFont(f);
    QPalette pal = line->palette();
    pal.setColor(QPalette::WindowText, secondary);
    line->setPalette(pal);
    // A stretch of 1 gives the elided line all the width left after the icon.
    row->addWidget(line, 1);
    return box;
}

}  // namespace qv
