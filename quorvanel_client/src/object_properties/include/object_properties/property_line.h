#pragma once

#include <object_properties/property_rows.h>

#include <QWidget>

namespace qv {

class ElidedLabel;

// One property row on one line of small text: the translated label and ": " in the muted text colour
// (the palette's placeholder colour), then the translated value in the normal text colour. Both are
// plain text cut with "…" when the line is too narrow (the value first, as the longer one), each with
// its whole text in its tool tip. The size hint is that of the whole line.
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
    ElidedLabel* labelPart() const { return label_; }
    ElidedLabel* valuePart() const { return value_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    PropertyRow row_;
    ElidedLabel* label_;
    ElidedLabel* value_;
};

}  // namespace qv
