#pragma once

// What the notes screens show of a note beyond its fields: relative times, the colours and icons of
// kinds and statuses, avatar initials and colours, history texts, and the small painted pieces
// (status pill, tag, meta line, avatar, status steps) the panel, the detail view and the editor share.
// UI thread.

#include <notes/note.h>

#include <QColor>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class QLabel;

namespace qv {

class NoteBook;

// Unix seconds now; tests inject their own.
using NoteClock = std::function<std::int64_t()>;
std::int64_t noteNow(const NoteClock& clock);

// `time` (Unix seconds) told relative to `now`: "" below 1; the absolute noteTime for a time in the
// future or two days and more ago; else "az önce", "{} dk önce", "{} sa önce" or "dün", translated.
QString noteAgo(std::int64_t time, std::int64_t now);
QString noteAgo(std::int64_t time);

// The accent of a note: its kind's colour, or the approved colour once approved.
QRgb kindColour(NoteKind kind);
QRgb noteAccent(const Note& note);
QRgb statusColour(NoteStatus status);
const char* statusIconName(NoteStatus status);
// 0xFF8A80 for priority 2, 0xFFB74D otherwise.
QRgb priorityColour(int priority);

// The initials of a display name: "?" for a blank name, else the first user-perceived character of
// the first one or two words, upper-cased without regard to the UI language.
QString avatarInitials(const QString& name);
// The fill of a person's avatar from their user name (31-hash over its UTF-16 units, 7 colours).
QRgb avatarColour(const QString& username);

// The history text of an event ("notu yazdı", "atadı: Ayşe" …), translated.
QString noteEventText(const NoteEvent& event, const NoteBook& book);

// Small painted pieces; their texts are set translated by their owners (qv::tr happens at build time).
// A pill in a status's colour with its icon and label.
class StatusPill : public QWidget {
public:
    explicit StatusPill(NoteStatus status, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    NoteStatus status() const { return status_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NoteStatus status_;
};

// A filled label ("YENİ", a priority) with dark bold text.
class NoteTag : public QWidget {
public:
    NoteTag(const QString& text, QRgb colour, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    const QString& text() const { return text_; }
    QRgb colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QRgb colour_;
};

// A circle in the person's colour with their initials.
class NoteAvatar : public QWidget {
public:
    NoteAvatar(const QString& name, const QString& username, int diameter, QWidget* parent = nullptr);
    const QString& initials() const { return initials_; }
    QRgb fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString initials_;
    QRgb fill_;
};

// The three status steps of a note (open, done, approved) joined by two lines.
class NoteSteps : public QWidget {
public:
    explicit NoteSteps(NoteStatus status, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    NoteStatus status() const { return status_; }
    // Whether step `index` (0 open, 1 done, 2 approved) is reached, and the colour its mark and the
    // line before it take.
    bool reached(int index) const;
    QColor markColour(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NoteStatus status_;
};

// A label that shows what other users wrote: plain text only, never markup or links.
QLabel* plainLabel(const QString& text = {}, QWidget* parent = nullptr);
// A tool tip showing `text` as written: Qt reads a tool tip that looks like markup as rich text, so
// what users and the server wrote is escaped into a paragraph first.
QString plainToolTip(const QString& text);
// A 14-pixel icon and one elided line of small secondary text.
QWidget* noteMeta(const char* icon, const QString& text, QWidget* parent = nullptr);

}  // namespace qv
