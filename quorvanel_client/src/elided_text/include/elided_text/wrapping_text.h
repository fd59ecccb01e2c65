#pragma once

#include <QTextEdit>

namespace qv {

// Read-only, selectable plain text of several lines that wraps at word boundaries and, where one
// word (a path, a link) is wider than the line, inside that word, so it never runs past its width.
// Its height follows its width. UI thread.
class WrappingText : public QTextEdit {
    Q_OBJECT
public:
    explicit WrappingText(const QString& text = QString(), QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
};

}  // namespace qv
