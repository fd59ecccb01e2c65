#pragma once

#include <QPalette>
#include <QString>

class QApplication;

namespace qv {

// The app's own dark theme, the same whatever the desktop's: a palette over Qt's Fusion style and a
// style sheet for the shapes the palette cannot give (corners, borders, scroll bars, tool tips).
struct AppTheme {
    QPalette palette;
    QString styleSheet;
};

AppTheme quorVanelTheme();

// Puts the theme on the whole application, so dialogs and menus follow it too.
void applyQuorVanelTheme(QApplication& application);

}  // namespace qv
