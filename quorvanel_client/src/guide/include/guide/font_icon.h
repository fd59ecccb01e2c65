#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace qv {

// Stand-in for the screen's shared icon helper, which is not built yet: draws the glyph of the
// installed Material Icons font named by its ligature (e.g. "rocket_launch") into an icon of `size`
// logical pixels in `colour`. Once the shared helper lands, its callers here switch to it and this
// goes. Without the font the icon is empty. UI thread.
QIcon fontIcon(const QString& name, const QColor& colour, int size = 24);

}  // namespace qv
