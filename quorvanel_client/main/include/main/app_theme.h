#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class QPainter;
class QRect;

namespace qv {

// The colour roles of the app's dark scheme.
struct ThemeColors {
    QColor primary;
    QColor onPrimary;
    QColor secondaryContainer;    // selected segmented buttons and chips
    QColor onSecondaryContainer;  // their text
    QColor tertiary;
    QColor error;
    QColor surface;
    QColor surfaceContainerLow;  // dialogs
    QColor surfaceContainer;     // text fields
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;  // tool tips
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;  // card, dialog, chip and field borders, dividers
    QColor pageBackground;
    QColor card;  // cards (and the viewer's overlay cards), slightly see-through
};

// One text style: size in pixels, weight (100 to 900), extra letter spacing in pixels, line height as
// a multiple of the size (0: the font's own), and a colour (invalid: the surrounding text colour).
struct TextStyle {
    int pixelSize = 14;
    int weight = 400;
    double letterSpacing = 0;
    double lineHeight = 0;
    QColor color;

    // `base` with this style's size, weight and spacing.
    QFont font(const QFont& base = QFont()) const;
};

struct ThemeTextStyles {
    TextStyle titleLarge;  // measurement labels over the 3D view
    TextStyle titleMedium;
    TextStyle titleSmall;
    TextStyle labelLarge;   // buttons
    TextStyle labelMedium;  // chips
    TextStyle bodySmall;    // tool tips and secondary lines
};

// Corner radii and sizes in logical pixels.
struct ThemeShapes {
    int cardRadius = 16;
    // One-line cards over the viewport (the status line): 16 pixels would exceed half their height,
    // and Qt then draws square corners.
    int overlayCardRadius = 8;
    int dialogRadius = 20;
    int buttonRadius = 10;
    int fieldRadius = 10;
    int chipRadius = 8;
    int checkBoxRadius = 4;
    int checkBoxSize = 18;       // the square of every check box
    double checkBoxBorder = 2;  // an empty box's border
    int toolTipRadius = 8;
    int scrollBarThickness = 6;
    int scrollBarRadius = 3;
    int fieldPaddingX = 12;
    int fieldPaddingY = 10;
    double focusBorder = 1.5;  // focused text fields and check boxes
    int menuItemHeight = 48;
};

// The app's own dark theme, the same whatever the desktop's. Widgets take their colours, radii,
// paddings and text styles from here, never from literals of their own. `palette` and `styleSheet`
// carry the same values for the Qt widgets that draw themselves.
struct AppTheme {
    ThemeColors colors;
    ThemeTextStyles text;
    ThemeShapes shapes;
    int toolTipDelayMs = 400;  // hover time before a tool tip shows
    QPalette palette;
    QString styleSheet;
};

// The theme; built once, read from the UI thread.
const AppTheme& quorVanelTheme();

// Paints the theme's check box centred in `area`: an empty rounded square with a clear border, or
// filled in the primary colour with a tick (a dash when partly checked); faded when disabled.
void paintThemeCheckBox(QPainter& painter, const QRect& area, Qt::CheckState state, bool enabled = true);

// Buttons take one of the theme's kinds through the dynamic property "buttonStyle": "filled" (the
// main action), "tonal" or "text"; without it a button is outlined.

// Puts the theme on the whole application (style, palette, style sheet, tool tip delay), so dialogs and
// menus follow it too.
void applyQuorVanelTheme(QApplication& application);

}  // namespace qv
