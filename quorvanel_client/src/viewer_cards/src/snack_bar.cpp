/*
 * Shows short messages one at a time in a frame whose colours and corner radius come from the
 * constructor. showMessage replaces what is on screen at once, while queueMessage waits behind a
 * visible message. A single-shot timer ends each message, and showNext then shows the next queued
 * one or dismisses the bar.
 */
#include <viewer_cards/snack_bar.h>

#include <QHBoxLayout>
#include <QLabel>

namespace qv {

SnackBar::SnackBar(const QColor& background, const QColor& text, int radius, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("snack-bar"));
    // The background keeps its alpha through HexArgb, while the text colour is written as #RRGGBB,
    // so any alpha it has is dropped.
    setStyleSheet(QStringLiteral("#snack-bar { background: %1; border-radius: %2px; }"
                                 " #snack-bar-text { color: %3; }")
                      .arg(background.name(QColor::HexArgb))
                      .arg(radius)
                      .arg(text.name()));
    label_ = new QLabel;
    label_->setObjectName(QStringLiteral("snack-bar-text"));
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(label_);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &SnackBar::showNext);
    hide();
}

void SnackBar::showMessage(const QString& text, std::chrono::milliseconds duration) {
    label_->setText(text);
    // Durations of zero or less become 1 ms, so the message still ends through the timer and the
    // queue moves on.
    timer_.start(std::max(duration, std::chrono::milliseconds(1)));
    show();
    raise();
    emit shownChanged();
}

void SnackBar::queueMessage(const QString& text, std::chrono::milliseconds duration) {
    if (isHidden()) {
        showMessage(text, duration);
        return;
    }
    queued_.emplace_back(text, duration);
}

void SnackBar::showNext() {
    if (queued_.empty()) {
        dismiss();
        return;
    }
    const auto [text, duration] = std::move(queued_.front());
    queued_.pop_front();
    showMessage(text, duration);
}

void SnackBar::dismiss() {
    // Clearing and stopping first means dismiss also drops pending messages and cancels a timeout
    // that would bring up the next one; shownChanged fires only if the bar was showing.
    queued_.clear();
    timer_.stop();
    if (isHidden()) return;
    hide();
    emit shownChanged();
}

QString SnackBar::text() const {
    // Empty while hidden, even though the label keeps its last text.
    return isHidden() ? QString() : label_->text();
}

}  // namespace qv
