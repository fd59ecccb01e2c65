/*
 * A tool button that shows the current language's name in upper case beside a drawn globe icon,
 * and pops up a menu with one checkable entry per language in kAppLanguages. Picking an entry
 * calls setLanguage on the locale. The locale's changed signal and any palette change both call
 * rebuild, which refreshes the tool tip, text, icon colour and check marks. rebuild finds each
 * entry's language by its index in the action group, so that group must hold the actions in
 * kAppLanguages order.
 */
#include <l10n/app_locale.h>
#include <l10n/language_button.h>
#include <l10n/tr.h>

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qv {
namespace {

constexpr int kIconSize = 18;

// A globe: a circle with a meridian ellipse and the equator, drawn in the button's text colour.
QIcon languageIcon(const QColor& colour) {
    // The pixmap is twice the icon size at device pixel ratio 2, so it stays sharp on high-DPI
    // screens while the drawing uses 18×18 logical units.
    QPixmap pixmap(kIconSize * 2, kIconSize * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.4));
    // Inset by 2 on every side (14×14), so the 1.4-wide pen is not clipped at the pixmap's edge.
    const QRectF outer(2, 2, kIconSize - 4, kIconSize - 4);
    painter.drawEllipse(outer);
    // Shrinking the width by 30% on each side leaves a meridian ellipse 40% as wide as the circle:
    // 14 × 0.4 = 5.6 units.
    painter.drawEllipse(outer.adjusted(outer.width() * 0.3, 0, -outer.width() * 0.3, 0));
    painter.drawLine(QPointF(outer.left(), outer.center().y()), QPointF(outer.right(), outer.center().y()));
    return QIcon(pixmap);
}

}  // namespace

// A null locale means the process-wide AppLocale::instance().
LanguageButton::LanguageButton(QWidget* parent, AppLocale* locale)
    : QToolButton(parent),
      locale_(locale ? locale : &AppLocale::instance()),
      menu_(new QMenu(this)),
      group_(new QActionGroup(this)) {
    setObjectName(QStringLiteral("language-button"));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(kIconSize, kIconSize));
    setMenu(menu_);
    // Entries 48 pixels high whatever the font: a fixed height, the text centred in it.
    menu_->setStyleSheet(QStringLiteral("QMenu::item { height: 48px; padding: 0px 24px 0px 16px; }"));
    group_->setExclusive(true);
    for (AppLanguage language : kAppLanguages) {
        QAction* action = menu_->addAction(appLanguageLabel(language));
        action->setObjectName(QStringLiteral("language-") + appLanguageName(language));
        action->setCheckable(true);
        group_->addAction(action);
        // Each lambda captures its own language by value, so every entry always sets the language
        // it was built for.
        connect(action, &QAction::triggered, this, [this, language] { locale_->setLanguage(language); });
    }
    connect(locale_, &AppLocale::changed, this, &LanguageButton::rebuild);
    rebuild();
}

void LanguageButton::changeEvent(QEvent* event) {
    // A palette change rebuilds the icon, so the globe keeps following the ButtonText colour.
    if (event->type() == QEvent::PaletteChange) {
        rebuild();
    }
    QToolButton::changeEvent(event);
}

void LanguageButton::rebuild() {
    const AppLanguage current = locale_->language();
    // The tool tip goes through tr on every rebuild, so it follows the language switch that
    // triggered the rebuild.
    setToolTip(qv::tr("Dil / Language"));
    setText(appLanguageName(current).toUpper());
    setIcon(languageIcon(palette().color(QPalette::ButtonText)));
    const QList<QAction*> actions = group_->actions();
    // The constructor added the actions to group_ in kAppLanguages order, so index i is the
    // language kAppLanguages[i].
    for (qsizetype i = 0; i < actions.size(); ++i) {
        actions[i]->setChecked(kAppLanguages[static_cast<size_t>(i)] == current);
    }
}

}  // namespace qv
