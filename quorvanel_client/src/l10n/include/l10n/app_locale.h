#pragma once

#include <app_data/app_language.h>

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>

namespace qv {

// The UI language, whether the guide was seen, and the settings file they are kept in.
// One process-wide instance (instance()) serves the app and qv::tr; tests may make their own.
// Initial state (when load never runs): Turkish, guide counted as seen, no settings file (nothing is
// ever saved). Emits changed() after the language changes. UI thread.
class AppLocale : public QObject {
    Q_OBJECT

public:
    explicit AppLocale(QObject* parent = nullptr);

    // The process-wide instance, created on first use in the thread of the application object.
    static AppLocale& instance();

    AppLanguage language() const;
    bool guideSeen() const;
    // The settings file path, or empty when settings are not saved.
    QString settingsFile() const;

    // Reads the settings: the file becomes the settings file; language from the system language
    // code ("tr..." gives Turkish, else English) unless the file names one; guide seen only when the
    // file says so. Unreadable or malformed files count as absent. Empties the translation memo.
    // Does not emit changed() (it runs once at start, before anything is shown).
    void load(const QString& settingsFile, const QString& systemLanguageCode);

    // Marks the guide as seen and saves, once.
    void markGuideSeen();

    // Switches the UI language. Same language: nothing happens (nothing is written). Otherwise the
    // memo is emptied, the settings are saved, changed() is emitted and a QEvent::LanguageChange is
    // sent to the application, which Qt passes to every widget of every window (open dialogs
    // included) and repaints them, so texts built through qv::tr are built again at once.
    void setLanguage(AppLanguage language);

    // The translation of a Turkish text in the current language, memoised (see qv::tr).
    QString translate(const QString& text);
    // The same where the control `context` shows it (see qv::trIn).
    QString translateIn(const QString& context, const QString& text);

    // Entries in the translation memo; it is emptied when it would pass 6001.
    qsizetype memoSize() const;

signals:
    void changed();

private:
    void save() const;

    AppLanguage language_ = AppLanguage::tr;
    bool guideSeen_ = true;
    QString settingsFile_;
    mutable QMutex memoMutex_;
    QHash<QString, QString> memo_;
};

}  // namespace qv
