#pragma once

#include <object_properties/property_rows.h>

#include <QWidget>

namespace qv {

// One property row on one line of small text: the translated label and ": " in the muted text colour
// (the palette's placeholder colour), then the translated value in the normal text colour. A value
// that does not fit is elided with "…" and the whole value becomes the tool tip; when even the label
// does not fit, the label is elided and the tool tip holds the whole line. Drawn as plain text (keys
// and values come from model files). The size hint is that of the whole line.
class PropertyLine : public QWidget {
    Q_OBJECT
public:
    explicit PropertyLine(PropertyRow row, QWidget* parent = nullptr);

    const PropertyRow& row() const { return row_; }
    // The translated label followed by ": ".
    QString labelText() const;
    // The translated value, whole.
    QString valueText() const;
    // The whole line: labelText() then valueText().
    QString text() const { return labelText() + valueText(); }
    // The label and the value as drawn at the current width.
    QString shownLabel() const { return shownLabel_; }
    QString shownValue() const { return shownValue_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Elides for the current width and font, and sets the tool tip and the accessible name.
    void fit();

    PropertyRow row_;
    QString shownLabel_;
    QString shownValue_;
};

}  // namespace qv
