/*
 * Builds the app's single dark theme once (colours, type scale, palette and style sheet) and
 * applies it to the application as a proxy style over Fusion, together with the palette and the
 * style sheet. quorVanelTheme keeps the theme in a function-local static, so the reference held by
 * ThemedStyle stays valid for the whole run. paintThemeCheckBox reads that same theme, so check
 * boxes drawn by the style match those painted directly by widgets. TextStyle::font turns a
 * type-scale entry into a QFont for painted text, while cssFont carries only size and weight into
 * the style sheet.
 */
#include "main/app_theme.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>
#include <algorithm>
#include <QProxyStyle>
#include <QStyleFactory>

namespace qv {

namespace {

// QColor::fromRgba reads the value as 0xAARRGGBB, with alpha in the top byte.
QColor rgba(QRgb value) {
    return QColor::fromRgba(value);
}

// CSS colour of a style sheet, alpha included.
QString css(const QColor& colour) {
    // Alpha is written as an integer from 0 to 255, the same as the other channels.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

// Size and weight; style sheets have no letter spacing or line height (painted text uses font()).
QString cssFont(const TextStyle& style) {
    // The weight is written as a number (for example 600), which the font-weight property accepts.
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
    // Each entry gives pixel size, weight and letter spacing first, and a colour last. An empty
    // colour ({}) is invalid, so smallLabel then leaves the inherited text colour alone.
    t.titleLarge = {22, 500, 0, 0, {}};
    t.titleMedium = {16, 600, 0.1, 0, {}};
    t.titleSmall = {14, 600, 0.2, 0, {}};
    t.labelLarge = {14, 600, 0.1, 0, {}};
    t.labelMedium = {12, 500, 0.5, 0, c.onSurface};
    t.bodySmall = {12, 400, 0.4, 1.35, c.onSurfaceVariant};

    QPalette& p = theme.palette;
    // setColor without a colour group sets the role in every group. The disabled overrides below
    // therefore have to come after these calls, or they would be overwritten.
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
    // Translucent copies of theme colours: the scroll handle at 70 % opacity, the text-button
    // hover at 8 % and the disabled filled or tonal background at 12 %.
    QColor scrollHandle = c.outline;
    scrollHandle.setAlphaF(0.7f);
    QColor hoverTint = c.primary;
    hoverTint.setAlphaF(0.08f);
    QColor disabledFill = c.onSurface;
    disabledFill.setAlphaF(0.12f);
    QStringList rules;
    // Rules with property selectors are more specific than the plain QPushButton rule, so a
    // buttonStyle overrides the outlined look. Among rules of equal specificity, the later one in
    // this list wins.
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
        // The button kinds a widget asks for with the "buttonStyle" property: "filled" (the main
        // action), "tonal" and "text"; without it a button is outlined.
        << QStringLiteral("QPushButton[buttonStyle=\"filled\"] { background: %1; color: %2; border: none; }")
               .arg(css(c.primary), css(c.onPrimary))
        << QStringLiteral("QPushButton[buttonStyle=\"filled\"]:hover { background: %1; }")
               .arg(css(c.primary.lighter(112)))
        << QStringLiteral("QPushButton[buttonStyle=\"tonal\"] { background: %1; color: %2; border: none; }")
               .arg(css(c.secondaryContainer), css(c.onSecondaryContainer))
        << QStringLiteral("QPushButton[buttonStyle=\"tonal\"]:hover { background: %1; }")
               .arg(css(c.secondaryContainer.lighter(120)))
        << QStringLiteral(
               "QPushButton[buttonStyle=\"text\"] { background: transparent; color: %1; border: none;"
               " padding: 6px 8px; }")
               .arg(css(c.primary))
        << QStringLiteral("QPushButton[buttonStyle=\"text\"]:hover { background: %1; }").arg(css(hoverTint))
        << QStringLiteral(
               "QPushButton[buttonStyle=\"filled\"]:disabled, QPushButton[buttonStyle=\"tonal\"]:disabled"
               " { background: %1; color: %2; }")
               .arg(css(disabledFill), css(c.onSurfaceVariant))
        << QStringLiteral("QPushButton[buttonStyle=\"text\"]:disabled { color: %1; }").arg(css(c.onSurfaceVariant))
        << QStringLiteral(
               "QLineEdit { background: %1; border: 1px solid %2; border-radius: %3px;"
               " padding: %4px %5px; }")
               .arg(css(c.surfaceContainer), css(c.outlineVariant))
               .arg(s.fieldRadius)
               .arg(s.fieldPaddingY)
               .arg(s.fieldPaddingX)
        << QStringLiteral("QLineEdit:focus { border: %1px solid %2; }").arg(s.focusBorder).arg(css(c.primary))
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
    // One rule per line, so the whole sheet goes onto the application in a single string.
    theme.styleSheet = rules.join(QLatin1Char('\n'));
    return theme;
}

// Fusion with the theme's tool tip delay (Fusion waits 700 ms) and the theme's one check box: a
// rounded square with a clearly visible border while empty, filled in the primary colour with a tick
// while checked. Every check box draws through here (plain check boxes, check items of menus and the
// check marks of list rows), so there is one look everywhere.
class ThemedStyle : public QProxyStyle {
public:
    // Keeps a reference to the theme; this is only valid because quorVanelTheme's static outlives
    // the style.
    ThemedStyle(QStyle* base, const AppTheme& theme) : QProxyStyle(base), theme_(theme) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Replaces Fusion's tool tip wake-up delay with the theme's delay.
        if (hint == QStyle::SH_ToolTip_WakeUpDelay) return theme_.toolTipDelayMs;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        // Gives indicators the theme's size so the layout reserves exactly the square that
        // paintThemeCheckBox draws.
        if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight) return theme_.shapes.checkBoxSize;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // Plain check boxes and item-view check marks are both painted by paintThemeCheckBox;
        // every other primitive falls through to Fusion.
        if (element == PE_IndicatorCheckBox || element == PE_IndicatorItemViewItemCheck) {
            paintThemeCheckBox(*painter, option->rect, checkState(*option),
                               option->state.testFlag(State_Enabled));
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    static Qt::CheckState checkState(const QStyleOption& option) {
        // A tristate box in its middle state is drawn as partially checked, which
        // paintThemeCheckBox shows as a dash.
        if (option.state.testFlag(State_NoChange)) return Qt::PartiallyChecked;
        return option.state.testFlag(State_On) ? Qt::Checked : Qt::Unchecked;
    }

    const AppTheme& theme_;
};

}  // namespace

void paintThemeCheckBox(QPainter& painter, const QRect& area, Qt::CheckState state, bool enabled) {
    const AppTheme& theme = quorVanelTheme();
    const ThemeColors& c = theme.colors;
    // The square is the smallest of the area's width, its height and the theme size. For example,
    // a 20×16 area with a theme size of 18 gives side 16, and the box becomes 14×14 centred in the
    // area, inset by 1 px on each side.
    const int side = std::min({area.width(), area.height(), theme.shapes.checkBoxSize});
    const QRectF box(area.center().x() - side / 2.0 + 1, area.center().y() - side / 2.0 + 1, side - 2, side - 2);
    const double radius = theme.shapes.checkBoxRadius;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled box is painted at 38 % opacity over the same shapes.
    if (!enabled) painter.setOpacity(0.38);
    if (state == Qt::Unchecked) {
        painter.setPen(QPen(c.onSurfaceVariant, theme.shapes.checkBoxBorder));
        painter.setBrush(Qt::NoBrush);
        // The pen is drawn centred on the path, so moving the rectangle in by half the border
        // width keeps the whole stroke inside the box.
        const double inset = theme.shapes.checkBoxBorder / 2;
        painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius, radius);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(c.primary);
        painter.drawRoundedRect(box, radius, radius);
        QPen mark(c.onPrimary, 2.0);
        mark.setCapStyle(Qt::RoundCap);
        mark.setJoinStyle(Qt::RoundJoin);
        painter.setPen(mark);
        const QPointF m = box.center();
        // The tick points are given in sixteenths of the box width around its centre. For a 14 px
        // box, u is 0.875, so the tick's left end sits about 3.9 px left of the centre.
        const double u = box.width() / 16.0;  // the tick scales with the box
        if (state == Qt::Checked)
            painter.drawPolyline(QPolygonF{m + QPointF(-4.5 * u, 0.2 * u), m + QPointF(-1.3 * u, 3.4 * u),
                                           m + QPointF(4.8 * u, -3.3 * u)});
        else
            painter.drawLine(m + QPointF(-4 * u, 0), m + QPointF(4 * u, 0));
    }
    painter.restore();
}

// Keeps the base font's family and other settings and changes only size, weight and letter
// spacing. The colour is not part of a QFont and has to be applied separately.
QFont TextStyle::font(const QFont& base) const {
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

const AppTheme& quorVanelTheme() {
    // Built on the first call; static initialisation makes that first call safe from any thread.
    // Every caller shares this single instance.
    static const AppTheme theme = buildTheme();
    return theme;
}

void applyQuorVanelTheme(QApplication& application) {
    const AppTheme& theme = quorVanelTheme();
    // The application owns the style it is given.
    application.setStyle(
        new ThemedStyle(QStyleFactory::create(QStringLiteral("Fusion")), theme));
    application.setPalette(theme.palette);
    // The style sheet is applied last so its rules override the style's drawing for the widgets it
    // names.
    application.setStyleSheet(theme.styleSheet);
}

}  // namespace qv
