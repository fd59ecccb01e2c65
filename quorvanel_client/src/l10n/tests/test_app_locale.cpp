/*
 * gtest cases for AppLocale: its defaults, loading settings, when the file is written, the changed
 * signal, the memo's growth and clearing, and the tr wrapper. Most cases use a fresh AppLocale.
 * The Tr case uses the shared process-wide instance, expects it to start in Turkish, and sets
 * Turkish again at its end. The English expectations rely on the built-in tables turning "Kapat"
 * into "Close" and "Görünüm 3" into "View 3".
 */
#include <gtest/gtest.h>
#include <l10n/app_locale.h>
#include <l10n/tr.h>

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

using qv::AppLanguage;
using qv::AppLocale;

// A missing file gives an empty QByteArray, so a byte comparison fails instead of aborting the
// test.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// With no settings file, save returns early, yet setLanguage still changes the language and emits
// changed once.
TEST(AppLocale, InitialStateSavesNothing) {
    AppLocale locale;
    EXPECT_EQ(locale.language(), AppLanguage::tr);
    EXPECT_TRUE(locale.guideSeen());
    EXPECT_TRUE(locale.settingsFile().isEmpty());
    QSignalSpy spy(&locale, &AppLocale::changed);
    locale.setLanguage(AppLanguage::en);
    EXPECT_EQ(locale.language(), AppLanguage::en);
    EXPECT_EQ(spy.count(), 1);
}

TEST(AppLocale, TurkishReturnsEveryTextUnchanged) {
    AppLocale locale;
    for (const char* text : {"Kapat", "Görünüm 3", "Kapat\nVazgeç", "Bakış · paralel"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(locale.translate(QString::fromUtf8(text)), QString::fromUtf8(text));
    }
    // Turkish returns before the memo is touched, so nothing is stored.
    EXPECT_EQ(locale.memoSize(), 0);
}

TEST(AppLocale, LoadReadsFileAndSystemCode) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    AppLocale locale;
    // With no file at the path, the test expects the language to come from the system code
    // "en_US", and the guide to count as not seen.
    locale.load(path, QStringLiteral("en_US"));
    EXPECT_EQ(locale.language(), AppLanguage::en);
    EXPECT_FALSE(locale.guideSeen());
    EXPECT_EQ(locale.settingsFile(), path);
    EXPECT_FALSE(QFile::exists(path)) << "loading writes nothing";

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An existing file overrides the system code: Turkish here, although the system code says
    // English.
    file.write(R"({"language":"tr","guideSeen":true})");
    file.close();
    locale.load(path, QStringLiteral("en_US"));
    EXPECT_EQ(locale.language(), AppLanguage::tr);
    EXPECT_TRUE(locale.guideSeen());
}

TEST(AppLocale, SameLanguageWritesNothingAndStaysQuiet) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    AppLocale locale;
    locale.load(path, QStringLiteral("tr_TR"));
    QSignalSpy spy(&locale, &AppLocale::changed);
    // Setting the current language returns at once, before save and emit, so no file appears and
    // no signal fires.
    locale.setLanguage(AppLanguage::tr);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(spy.count(), 0);

    locale.setLanguage(AppLanguage::en);
    EXPECT_EQ(spy.count(), 1);
    // The test expects this exact text: two-space indent, no trailing line break.
    EXPECT_EQ(readBytes(path), QByteArray("{\n  \"language\": \"en\",\n  \"guideSeen\": false\n}"));
}

TEST(AppLocale, MarkGuideSeenSavesOnce) {
    QTemporaryDir dir;
    // The nested directory does not exist yet; the test expects the write to create it.
    const QString path = dir.filePath(QStringLiteral("nested/settings.json"));
    AppLocale locale;
    locale.load(path, QStringLiteral("en"));
    locale.markGuideSeen();
    EXPECT_TRUE(locale.guideSeen());
    EXPECT_EQ(readBytes(path), QByteArray("{\n  \"language\": \"en\",\n  \"guideSeen\": true\n}"));
    // Removing the file shows that the second call returns early, since no write would recreate
    // it.
    ASSERT_TRUE(QFile::remove(path));
    locale.markGuideSeen();
    EXPECT_FALSE(QFile::exists(path)) << "already seen: nothing written";
}

TEST(AppLocale, EnglishTranslatesAndMemoises) {
    AppLocale locale;
    locale.setLanguage(AppLanguage::en);
    EXPECT_EQ(locale.translate(QStringLiteral("Görünüm 3")), QStringLiteral("View 3"));
    EXPECT_EQ(locale.memoSize(), 1);
    EXPECT_EQ(locale.translate(QStringLiteral("Görünüm 3")), QStringLiteral("View 3"));
    EXPECT_EQ(locale.memoSize(), 1);
    EXPECT_EQ(locale.translate(QString()), QString());
    // translate returns an empty text before the memo look-up, so the size stays 1.
    EXPECT_EQ(locale.memoSize(), 1) << "empty texts bypass the memo";
}

// The memo is cleared only when it holds more than 6000 entries before an insert. The 6001st text
// finds 6000 entries and is added, giving 6001. "Kapat" then finds 6001 > 6000, so the memo is
// cleared and holds 1. "Görünüm 17" was cleared with the rest, so it is stored again, giving 2.
TEST(AppLocale, MemoStartsAgainAfter6001Texts) {
    AppLocale locale;
    locale.setLanguage(AppLanguage::en);
    for (int i = 0; i < 6001; ++i) {
        locale.translate(QStringLiteral("Görünüm %1").arg(i));
    }
    EXPECT_EQ(locale.memoSize(), 6001);
    EXPECT_EQ(locale.translate(QStringLiteral("Kapat")), QStringLiteral("Close"));
    EXPECT_EQ(locale.memoSize(), 1);
    EXPECT_EQ(locale.translate(QStringLiteral("Görünüm 17")), QStringLiteral("View 17"));
    EXPECT_EQ(locale.memoSize(), 2);
}

TEST(AppLocale, SwitchEmptiesMemo) {
    AppLocale locale;
    locale.setLanguage(AppLanguage::en);
    EXPECT_EQ(locale.translate(QStringLiteral("Kapat")), QStringLiteral("Close"));
    locale.setLanguage(AppLanguage::tr);
    EXPECT_EQ(locale.memoSize(), 0);
    EXPECT_EQ(locale.translate(QStringLiteral("Kapat")), QStringLiteral("Kapat"));
    locale.setLanguage(AppLanguage::en);
    EXPECT_EQ(locale.translate(QStringLiteral("Kapat")), QStringLiteral("Close"));
}

TEST(AppLocale, LoadEmptiesMemo) {
    AppLocale locale;
    locale.setLanguage(AppLanguage::en);
    locale.translate(QStringLiteral("Kapat"));
    QTemporaryDir dir;
    // load clears the memo even when the language it reads is the one already set.
    locale.load(dir.filePath(QStringLiteral("settings.json")), QStringLiteral("en"));
    EXPECT_EQ(locale.memoSize(), 0);
}

TEST(Tr, UsesTheProcessWideLocale) {
    AppLocale& locale = AppLocale::instance();
    // The instance is shared by every test in the process, so this must hold, and the test sets
    // Turkish again before it ends.
    ASSERT_EQ(locale.language(), AppLanguage::tr);
    EXPECT_EQ(qv::tr("Kapat"), QStringLiteral("Kapat"));
    locale.setLanguage(AppLanguage::en);
    EXPECT_EQ(qv::tr("Kapat"), QStringLiteral("Close"));
    EXPECT_EQ(qv::tr(QStringLiteral("Görünüm 3")), QStringLiteral("View 3"));
    locale.setLanguage(AppLanguage::tr);
    EXPECT_EQ(qv::tr("Kapat"), QStringLiteral("Kapat"));
}

}  // namespace
