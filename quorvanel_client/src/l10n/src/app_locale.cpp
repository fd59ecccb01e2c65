#include <app_data/settings_file.h>
#include <l10n/app_locale.h>

#include <QCoreApplication>
#include <QEvent>
#include <QMutexLocker>
#include <QThread>

#include "translator.h"

namespace qv {
namespace {

// The memo is emptied when it holds more than this many entries before a new one is stored, so it
// never holds more than kMemoLimit + 1.
constexpr qsizetype kMemoLimit = 6000;

}  // namespace

AppLocale::AppLocale(QObject* parent) : QObject(parent) {}

AppLocale& AppLocale::instance() {
    // Never destroyed: texts may be translated while static objects are torn down.
    static AppLocale* const locale = [] {
        auto* created = new AppLocale;
        if (QCoreApplication* app = QCoreApplication::instance(); app && app->thread() != created->thread()) {
            created->moveToThread(app->thread());
        }
        return created;
    }();
    return *locale;
}

AppLanguage AppLocale::language() const {
    QMutexLocker lock(&memoMutex_);
    return language_;
}

bool AppLocale::guideSeen() const {
    return guideSeen_;
}

QString AppLocale::settingsFile() const {
    return settingsFile_;
}

void AppLocale::load(const QString& settingsFile, const QString& systemLanguageCode) {
    settingsFile_ = settingsFile;
    const AppSettings settings = readSettingsFile(settingsFile, systemLanguageCode);
    {
        QMutexLocker lock(&memoMutex_);
        language_ = settings.language;
        memo_.clear();
    }
    guideSeen_ = settings.guideSeen;
}

void AppLocale::markGuideSeen() {
    if (guideSeen_) {
        return;
    }
    guideSeen_ = true;
    save();
}

void AppLocale::setLanguage(AppLanguage language) {
    if (language == language_) {
        return;
    }
    {
        QMutexLocker lock(&memoMutex_);
        language_ = language;
        memo_.clear();
    }
    save();
    emit changed();
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The application hands LanguageChange on to every top-level window, and each widget to its
        // children, with a repaint: texts cached by any widget, open dialogs included, are rebuilt.
        QEvent event(QEvent::LanguageChange);
        QCoreApplication::sendEvent(app, &event);
    }
}

QString AppLocale::translate(const QString& text) {
    QMutexLocker lock(&memoMutex_);
    if (language_ == AppLanguage::tr || text.isEmpty()) {
        return text;
    }
    if (const auto found = memo_.constFind(text); found != memo_.constEnd()) {
        return found.value();
    }
    QString result = detail::Translator::builtIn().translate(text, 0);
    if (memo_.size() > kMemoLimit) {
        memo_.clear();
    }
    memo_.insert(text, result);
    return result;
}

QString AppLocale::translateIn(const QString& context, const QString& text) {
    if (language() == AppLanguage::en) {
        if (auto english = detail::Translator::builtIn().inContext(context, text)) return *english;
    }
    return translate(text);
}

qsizetype AppLocale::memoSize() const {
    QMutexLocker lock(&memoMutex_);
    return memo_.size();
}

void AppLocale::save() const {
    if (settingsFile_.isEmpty()) {
        return;
    }
    // A failed write is ignored on purpose: the change still applies to this run.
    writeSettingsFile(settingsFile_, {language_, guideSeen_});
}

}  // namespace qv
