#pragma once

#include <QColor>
#include <QFrame>
#include <QTimer>
#include <chrono>
#include <deque>
#include <utility>

class QLabel;

namespace qv {

// The screen's snack bar: one transient message at a time. A new message replaces the one shown and
// starts its own duration; the bar hides itself when that runs out, or shows the next queued message. The text arrives translated.
// Object names: "snack-bar" and "snack-bar-text". The owner places it (see shownChanged). UI thread.
class SnackBar : public QFrame {
    Q_OBJECT
public:
    SnackBar(const QColor& background, const QColor& text, int radius, QWidget* parent = nullptr);

    // Shows `text` for `duration` (at least 1 ms), in place of the message shown.
    void showMessage(const QString& text, std::chrono::milliseconds duration);
    // Shows `text` for `duration` once the shown message and those queued before it have had their
    // time (at once when nothing is shown): for news that must not be covered by the next message.
    void queueMessage(const QString& text, std::chrono::milliseconds duration);
    // Hides the message at once, and drops the queued ones.
    void dismiss();
    QString text() const;

signals:
    // The bar appeared, changed its text or went away: its owner places it again.
    void shownChanged();

private:
    void showNext();

    QLabel* label_;
    QTimer timer_;
    std::deque<std::pair<QString, std::chrono::milliseconds>> queued_;
};

}  // namespace qv
