#pragma once

#include <QAbstractButton>
#include <QString>

#include "part_naming/naming_dialogs.h"

class QLabel;

namespace qv {

// One dense row of the naming dialogs: a mark at the start (the level's number in a circle, or a
// radio mark), the name, and at the end a sample value at most kNamingSampleWidth wide. Names and
// values come from the model, so both are plain text and cut with an ellipsis. The row is
// highlighted while active. Its children "name" and "sample" are the two labels. UI thread.
class NamingRow : public QAbstractButton {
    Q_OBJECT
public:
    enum class Mark { number, radio };

    NamingRow(const QString& key, Mark mark, const QString& name, const QString& sample,
              const NamingDialogColors& colors, QWidget* parent = nullptr);

    // Active rows are highlighted, with a filled mark; `position` is the 1-based number shown in a
    // number mark (0: none).
    void setState(bool active, int position = 0);
    bool active() const { return active_; }
    int position() const { return position_; }
    // The text as the row shows it (elided), for the two labels.
    QString shownName() const;
    QString shownSample() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeLabels();

    Mark mark_;
    NamingDialogColors colors_;
    QLabel* name_;
    QLabel* sample_;
    bool active_ = false;
    int position_ = 0;
};

// `text` cut with an ellipsis to at most `width` pixels in `label`'s font.
QString elideForLabel(const QLabel& label, const QString& text, int width);

}  // namespace qv
