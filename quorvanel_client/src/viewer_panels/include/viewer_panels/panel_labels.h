#pragma once

#include <QColor>

class QLabel;
class QProgressBar;
class QWidget;

namespace qv {

// A label keyed by `name` that shows its text as plain text (names come from model files), top-left,
// wrapped unless told otherwise.
QLabel* plainLabel(const char* name, bool wrap = true);

// A small bar keyed by `name` that runs without end: the panels' sign that work is under way.
QProgressBar* busyBar(const char* name = "");

// A row keyed by `name` of a busy bar and a label keyed `name` + "-text" (empty, not wrapped).
QWidget* runningRow(const char* name);

// Sets the colour a widget draws its text in.
void setTextColour(QWidget* widget, const QColor& colour);

}  // namespace qv
