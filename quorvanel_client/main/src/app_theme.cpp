#include "main/app_theme.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>

namespace qv {

namespace {

QColor rgba(QRgb value) {
    return QColor::fromRgba(value);
}

// CSS colour of a style sheet, alpha included.
QString css(const QColor& colour) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

// Size and weight; style sheets have no letter spacing or line height (painted text uses font()).
QString cssFont(const TextStyle& style) {
    return QStringLiteral("font-size: %1px; font-weight: %2;").arg(style.pixelSize).arg(style.weight);
}

AppTheme buildTheme() {
    AppTheme theme;
    ThemeColors& c = theme.colors;
    c.primary = rgba(0xFF4DA3FF);
    c.onPrimary = rgba(0xFF04172B);
    c.secondaryContainer = rgba(0xFF1E3A5C);
    c.onSecondaryContainer = rgba(0xFFD6E8FF);
    c.tertiary = rgba(0xFFFFC56B);
    c.error = rgba(0xFFFF7A6E);
    c.surface = rgba(0xFF12161C);
    c.surfaceContainerLow = rgba(0xFF161B22);
    c.surfaceContainer = rgba(0xFF1A2029);
    c.surfaceContainerHigh = rgba(0xFF212833);
    c.surfaceContainerHighest = rgba(0xFF2A323F);
    c.onSurface = rgba(0xFFE6EBF2);
    c.onSurfaceVariant = rgba(0xFF9AA7B8);
    c.outline = rgba(0xFF4A5568);
    c.outlineVariant = rgba(0xFF2B3442);
    c.pageBackground = rgba(0xFF0D1117);
    c.card = rgba(0xF2141920);

    // Sizes and spacings of the usual dark scheme's type scale, with the app's weights and spacings.
    ThemeTextStyles& t = theme.text;
    t.titleLarge = {22, 500, 0, 0, {}};
    t.titleMedium = {16, 600, 0.1, 0, {}};
    t.titleSmall = {14, 600, 0.2, 0, {}};
    t.labelLarge = {14, 600, 0.1, 0, {}};
    t.labelMedium = {12, 500, 0.5, 0, c.onSurface};
    t.bodySmall = {12, 400, 0.4, 1.35, c.onSurfaceVariant};

    QPalette& p = theme.palette;
    const auto all = [&p](QPalette::ColorRole role, const QColor& colour) { p.setColor(role, colour); };
    all(QPalette::Window, c.pageBackground);
    all(QPalette::WindowText, c.onSurface);
    all(QPalette::Base, c.surfaceContainer);
    all(QPalette::AlternateBase, c.surfaceContainerHigh);
    all(QPalette::Text, c.onSurface);
    all(QPalette::PlaceholderText, c.onSurfaceVariant);
    all(QPalette::Button, c.surfaceContainerHigh);
    all(QPalette::ButtonText, c.onSurface);
    all(QPalette::BrightText, c.error);
    all(QPalette::Highlight, c.primary);
    all(QPalette::HighlightedText, c.onPrimary);
    all(QPalette::Link, c.primary);
    all(QPalette::ToolTipBase, c.surfaceContainerHighest);
    all(QPalette::ToolTipText, c.onSurface);
    all(QPalette::Light, c.surfaceContainerHighest);
    all(QPalette::Midlight, c.surfaceContainerHigh);
    all(QPalette::Mid, c.outline);
    all(QPalette::Dark, c.surfaceContainerLow);
    all(QPalette::Shadow, c.surface);
    p.setColor(QPalette::Disabled, QPalette::Text, c.onSurfaceVariant);
    p.setColor(QPalette::Disabled, QPalette::WindowText, c.onSurfaceVariant);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c.onSurfaceVariant);

    const ThemeShapes& s = theme.shapes;
    QColor scrollHandle = c.outline;
    scrollHandle.setAlphaF(0.7f);
    QStringList rules;
    rules
        << QStringLiteral(
               "QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
               " padding: 6px 14px; %5 }")
               .arg(css(c.surfaceContainerHigh), css(c.onSurface), css(c.outline))
               .arg(s.buttonRadius)
               .arg(cssFont(t.labelLarge))
        << QStringLiteral("QPushButton:hover { background: %1; }").arg(css(c.surfaceContainerHighest))
        << QStringLiteral("QPushButton:disabled { color: %1; }").arg(css(c.onSurfaceVariant))
        // Checkable buttons are the segmented buttons: selected in the secondary container.
        << QStringLiteral(
               "QPushButton:checked, QToolButton:checked { background: %1; color: %2;"
               " border: 1px solid %3; }")
               .arg(css(c.secondaryContainer), css(c.onSecondaryContainer), css(c.outlineVariant))
        << QStringLiteral(
               "QLineEdit { background: %1; border: 1px solid %2; border-radius: %3px;"
               " padding: %4px %5px; }")
               .arg(css(c.surfaceContainer), css(c.outlineVariant))
               .arg(s.fieldRadius)
               .arg(s.fieldPaddingY)
               .arg(s.fieldPaddingX)
        << QStringLiteral("QLineEdit:focus { border: %1px solid %2; }").arg(s.focusBorder).arg(css(c.primary))
        << QStringLiteral(
               "QCheckBox::indicator { border: %1px solid %2; border-radius: %3px; width: 14px;"
               " height: 14px; }")
               .arg(s.focusBorder)
               .arg(css(c.outline))
               .arg(s.checkBoxRadius)
        << QStringLiteral("QCheckBox::indicator:checked { background: %1; }").arg(css(c.primary))
        << QStringLiteral(
               "QToolTip { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
               " padding: 4px 8px; %5 }")
               .arg(css(c.surfaceContainerHighest), css(c.onSurface), css(c.outlineVariant))
               .arg(s.toolTipRadius)
               .arg(cssFont(t.bodySmall))
        << QStringLiteral("QDialog { background: %1; border: 1px solid %2; border-radius: %3px; }")
               .arg(css(c.surfaceContainerLow), css(c.outlineVariant))
               .arg(s.dialogRadius)
        << QStringLiteral("QMenu { background: %1; border: 1px solid %2; }")
               .arg(css(c.surfaceContainerLow), css(c.outlineVariant))
        << QStringLiteral("QScrollBar:vertical { width: %1px; background: transparent; }")
               .arg(s.scrollBarThickness)
        << QStringLiteral("QScrollBar:horizontal { height: %1px; background: transparent; }")
               .arg(s.scrollBarThickness)
        << QStringLiteral("QScrollBar::handle { background: %1; border-radius: %2px; }")
               .arg(css(scrollHandle))
               .arg(s.scrollBarRadius)
        << QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }");
    theme.styleSheet = rules.join(QLatin1Char('\n'));
    return theme;
}

// Fusion with the theme's tool tip delay (Fusion waits 700 ms).
class ThemedStyle : public QProxyStyle {
public:
    ThemedStyle(QStyle* base, int toolTipDelayMs) : QProxyStyle(base), toolTipDelayMs_(toolTipDelayMs) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay) return toolTipDelayMs_;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    int toolTipDelayMs_;
};

}  // namespace

QFont TextStyle::font(const QFont& base) const {
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

const AppTheme& quorVanelTheme() {
    static const AppTheme theme = buildTheme();
    return theme;
}

void applyQuorVanelTheme(QApplication& application) {
    const AppTheme& theme = quorVanelTheme();
    // The application owns the style it is given.
    application.setStyle(
        new ThemedStyle(QStyleFactory::create(QStringLiteral("Fusion")), theme.toolTipDelayMs));
    application.setPalette(theme.palette);
    application.setStyleSheet(theme.styleSheet);
}

}  // namespace qv
