/*
 * Draws a tool-rail button in one of three looks: icon only, icon with a wide text beside it, or,
 * on a narrow screen, icon with a small label under it. Each setter returns early when its value
 * is unchanged and otherwise calls restyle. restyle picks the colours from the active and
 * attention flags, sets the icon, the size and the style sheet, and then calls retranslate.
 * retranslate sets the tooltip, accessible name and text through trIn with the button's key. In
 * the narrow look, paintEvent lets the style draw only the shape and then paints the icon and a
 * half-scale label itself. A badge label sits in the top-right corner and is moved again whenever
 * the button is resized.
 */
#include <icons/font_icon.h>
#include <l10n/tr.h>
#include <viewer_cards/rail_button.h>

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Icon size in pixels for all three looks.
constexpr int kIconSize = 22;
// A wide-screen button shows its icon alone; a narrow one carries its label under the icon.
constexpr QSize kWideSize(48, 44);
// Narrow buttons are 52 high and at least 60 wide; setNarrowWidth can make them wider.
constexpr QSize kNarrowSize(60, 52);
// The badge is 16 high and at least 16 wide; a radius of half that gives it round ends.
constexpr int kBadgeSize = 16;
// Corner radius in the narrow look; the other looks use colours_.radius.
constexpr int kNarrowRadius = 14;
// The narrow label: 10.5 pixels, weight 600, lines 1.1 times as high, 2 pixels under the icon. Qt
// draws fonts at whole pixel sizes only, so the label is drawn from a font twice that size at half
// scale.
constexpr double kLabelPixels = 10.5;
constexpr double kLabelLineHeight = 1.1;
constexpr int kLabelGap = 2;
// The label font gets pixel size int(10.5 / 0.5) = 21 and is drawn at scale 0.5, so it appears
// 10.5 pixels high.
constexpr double kLabelScale = 0.5;

// Used both to measure in narrowWidthHint and to draw in paintEvent, so the width hint matches the
// painted label.
QFont labelFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(int(kLabelPixels / kLabelScale));
    font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

RailButton::RailButton(const QString& key, const QString& icon, const RailColours& colours, QWidget* parent)
    : QToolButton(parent), key_(key), icon_(icon), colours_(colours) {
    // The badge's object name is derived from the same key: key + "-badge".
    setObjectName(key);
    setIconSize(QSize(kIconSize, kIconSize));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);  // the screen keeps the keyboard for its shortcuts
    badge_ = new QLabel(this);
    badge_->setObjectName(key + QStringLiteral("-badge"));
    badge_->setAlignment(Qt::AlignCenter);
    // Clicks on the badge go through to the button beneath it.
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge_->setFixedHeight(kBadgeSize);
    badge_->setMinimumWidth(kBadgeSize);
    badge_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px;"
                                         " font-size: 10px; padding: 0 4px; }")
                              .arg(colours_.badge.name(), colours_.onBadge.name())
                              .arg(kBadgeSize / 2));
    // Stays hidden until setBadge receives a positive count.
    badge_->hide();
    // Sets the first icon, size, style sheet and texts.
    restyle();
}

void RailButton::setTexts(const QString& toolTip, const QString& label) {
    // Re-translates only when the tooltip or the label actually changed.
    if (toolTip == toolTip_ && label == label_) return;
    toolTip_ = toolTip;
    label_ = label;
    retranslate();
}

// The wide text is used only when the button is not narrow; an empty wide text gives the icon-only
// look.
void RailButton::setWideText(const QString& text) {
    if (text == wideText_) return;
    wideText_ = text;
    restyle();
}

void RailButton::setNarrow(bool narrow) {
    if (narrow == narrow_) return;
    narrow_ = narrow;
    restyle();
}

// Measures the translated label in the 21-pixel font, halves the result, and adds 12 pixels of
// margin; the result is never below 60. Example: a 100-pixel measurement gives 50, plus 12 makes
// 62.
int RailButton::narrowWidthHint() const {
    const double label = QFontMetricsF(labelFont(font())).horizontalAdvance(qv::trIn(key_, label_)) * kLabelScale;
    return std::max(kNarrowSize.width(), int(std::ceil(label)) + 12);
}

void RailButton::setNarrowWidth(int width) {
    // Widths under 60 are raised to 60. The size is restyled only in the narrow look, because the
    // other looks ignore this width.
    width = std::max(width, kNarrowSize.width());
    if (width == narrowWidth_) return;
    narrowWidth_ = width;
    if (narrow_) restyle();
}

void RailButton::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    restyle();
}

void RailButton::setAttention(bool attention) {
    if (attention == attention_) return;
    attention_ = attention;
    restyle();
}

// A count of zero or less hides the badge. Otherwise the badge shows the number, fits its width to
// the text, is pinned to the top-right corner and is raised above the button.
void RailButton::setBadge(int count) {
    badge_->setVisible(count > 0);
    if (count <= 0) return;
    badge_->setText(QString::number(count));
    badge_->adjustSize();
    badge_->move(width() - badge_->width(), 0);
    badge_->raise();
}

// Language changes run retranslate so that every text follows the new language.
void RailButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QToolButton::changeEvent(event);
}

// The wide looks use the standard tool-button painting.
void RailButton::paintEvent(QPaintEvent* event) {
    if (!narrow_) {
        QToolButton::paintEvent(event);
        return;
    }
    // The shape from the style (its colour and corners come from the style sheet); the icon and the
    // label on it, centred together.
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // With the text and icon cleared, the style draws only the background and corners; the icon
    // and label are drawn below this.
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);

    const double lineHeight = kLabelPixels * kLabelLineHeight;
    // Centres the icon and label together. At height 52: 22 + 2 + 11.55 = 35.55, so top = (52 −
    // 35.55) / 2 ≈ 8.2, which rounds to 8.
    const double top = (height() - (kIconSize + kLabelGap + lineHeight)) / 2;
    const QRect iconBox((width() - kIconSize) / 2, int(std::lround(top)), kIconSize, kIconSize);
    icon().paint(&painter, iconBox, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);

    const QFont font = labelFont(this->font());
    const QFontMetricsF metrics(font);
    QColor colour = labelColour_;
    // Alpha 110 matches the disabled colours in the style sheet.
    if (!isEnabled()) colour.setAlpha(110);
    painter.setFont(font);
    painter.setPen(colour);
    // Moves the origin to the label's top centre and then halves the scale, so the 21-pixel font
    // draws at 10.5.
    painter.translate(width() / 2.0, iconBox.bottom() + 1 + kLabelGap);
    painter.scale(kLabelScale, kLabelScale);
    // The line height in scaled units: 11.55 / 0.5 = 23.1. The baseline is placed so the font's
    // height is centred in that line.
    const double line = lineHeight / kLabelScale;
    const QString label = text();
    painter.drawText(QPointF(-metrics.horizontalAdvance(label) / 2, (line - metrics.height()) / 2 + metrics.ascent()),
                     label);
}

void RailButton::resizeEvent(QResizeEvent* event) {
    QToolButton::resizeEvent(event);
    // The badge's x position depends on the width, so it is placed again after each resize.
    badge_->move(width() - badge_->width(), 0);
}

// When the wide text is visible, the tooltip is left empty. The accessible name is always the
// translated tooltip text.
void RailButton::retranslate() {
    const bool wide = !narrow_ && !wideText_.isEmpty();
    setToolTip(wide ? QString() : qv::trIn(key_, toolTip_));
    setAccessibleName(qv::trIn(key_, toolTip_));
    setText(wide ? qv::trIn(key_, wideText_) : qv::trIn(key_, label_));
}

void RailButton::restyle() {
    // Active wins over attention; a button with neither flag uses the tonal colours.
    const QColor background = active_ ? colours_.filled : attention_ ? colours_.attention : colours_.tonal;
    const QColor foreground = active_      ? colours_.onFilled
                              : attention_ ? colours_.onAttention
                                           : colours_.onTonal;
    setIcon(fontIcon(icon_, foreground, kIconSize));
    labelColour_ = foreground;
    const bool wide = !narrow_ && !wideText_.isEmpty();
    if (wide) {
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Wide with text: the height is fixed at 44 and the width can be anything, so the button
        // fits its text.
        setMinimumSize(0, kWideSize.height());
        setMaximumSize(QWIDGETSIZE_MAX, kWideSize.height());
    } else if (narrow_) {
        setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // Narrow: narrowWidth_ (at least 60) by 52.
        setFixedSize(narrowWidth_, kNarrowSize.height());
    } else {
        setToolButtonStyle(Qt::ToolButtonIconOnly);
        // Icon only: a fixed 48 × 44.
        setFixedSize(kWideSize);
    }
    // Each arg() call fills the lowest free placeholders: %1 and %2 the colours, %3 the radius, %4
    // the padding, %5 and %6 the disabled colours at alpha 110, and %7 the weight.
    setStyleSheet(
        QStringLiteral("QToolButton { background: %1; color: %2; border: none; border-radius: %3px;"
                       " padding: %4; font-size: 13px; font-weight: %7; }"
                       " QToolButton:disabled { background: %5; color: %6; }")
            .arg(background.name(QColor::HexArgb), foreground.name())
            .arg(narrow_ ? kNarrowRadius : colours_.radius)
            .arg(wide ? QStringLiteral("0 14px") : QStringLiteral("0"))
            .arg(QColor(background.red(), background.green(), background.blue(), 110).name(QColor::HexArgb),
                 QColor(foreground.red(), foreground.green(), foreground.blue(), 110).name(QColor::HexArgb))
            .arg(narrow_ ? 600 : 400));
    // The current look decides the tooltip and the text, so they are set again here.
    retranslate();
}

}  // namespace qv
