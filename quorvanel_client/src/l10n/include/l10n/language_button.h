#pragma once

#include <QToolButton>

class QActionGroup;
class QMenu;

namespace qv {

class AppLocale;

// The small menu button that switches the UI language. Object name "language-button", tooltip
// "Dil / Language"; its face shows a language icon (18 px) and the current language's name in upper
// case ("TR", "EN"). The menu lists the languages in order as checkable entries named "language-" +
// the language's name ("language-tr", "language-en") with the language's own label; the current one
// is checked. Choosing an entry calls AppLocale::setLanguage. Follows AppLocale::changed().
// `locale` defaults to AppLocale::instance() and must outlive the button. UI thread.
class LanguageButton : public QToolButton {
    Q_OBJECT

public:
    explicit LanguageButton(QWidget* parent = nullptr, AppLocale* locale = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    AppLocale* locale_;
    QMenu* menu_;
    QActionGroup* group_;
};

}  // namespace qv
