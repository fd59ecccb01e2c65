#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace qv {

// The app's one icon helper: draws the glyph of the installed Material Icons font named by its
// ligature (e.g. "rocket_launch") into an icon of `size` logical pixels in `colour`. An "outline"
// icon uses the same glyph (the font has no outlined face). Without the font the icon is empty.
// UI thread.
QIcon fontIcon(const QString& name, const QColor& colour, int size = 24);

}  // namespace qv
