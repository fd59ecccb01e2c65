#pragma once

#include <QPushButton>

namespace qv {

// A push button whose one-line text is cut with "…" to the width the button gets; its size hint is
// that of the full text, and the full text is its tool tip and accessible name. UI thread.
class ElidedButton : public QPushButton {
    Q_OBJECT
public:
    explicit ElidedButton(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return full_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString full_;
};

}  // namespace qv
