#pragma once

#include <QLabel>

namespace qv {

// A one-line label of plain text that cuts its text with "…" at the end to the width it is given,
// never mid-letter. Its size hint is the full text's, so a layout gives it room to show it whole
// when there is room; the full text is its tool tip and accessible name whenever it is cut. UI thread.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return full_; }
    // Whether the shown text is cut.
    bool elided() const { return QLabel::text() != full_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();
    QString full_;
};

}  // namespace qv
