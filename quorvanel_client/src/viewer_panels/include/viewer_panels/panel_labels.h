#pragma once

#include <QColor>

class QLabel;
class QWidget;

namespace qv {

// A label keyed by `name` that shows its text as plain text (names come from model files), top-left,
// wrapped unless told otherwise.
QLabel* plainLabel(const char* name, bool wrap = true);

// Sets the colour a widget draws its text in.
void setTextColour(QWidget* widget, const QColor& colour);

}  // namespace qv
