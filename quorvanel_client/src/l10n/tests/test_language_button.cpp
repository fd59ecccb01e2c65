/*
 * Tests LanguageButton: its object names, face and two-entry menu; its fixed entry height under
 * different style sheets; and language switches started either from the menu or from the locale.
 * Most tests give the button their own AppLocale. The last one builds the button with only a
 * parent and drives the shared AppLocale::instance(), checking that a shown window and an open
 * dialog retranslate. TranslatedLabel stands in for app widgets: it counts LanguageChange events
 * and rebuilds its text through qv::tr. main creates the QApplication before gtest runs, because
 * every widget here needs one.
 */
#include <gtest/gtest.h>
#include <l10n/app_locale.h>
#include <l10n/language_button.h>
#include <l10n/tr.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

using qv::AppLanguage;
using qv::AppLocale;
using qv::LanguageButton;

// A label that builds its text through qv::tr and builds it again on a language change, the way
// app widgets do.
class TranslatedLabel : public QLabel {
public:
    // Only the pointer is kept, so the string must outlive the label; the literals used here do.
    explicit TranslatedLabel(const char* turkish, QWidget* parent = nullptr)
        : QLabel(parent), turkish_(turkish) {
        setText(qv::tr(turkish_));
    }
    int languageChanges = 0;

protected:
    // Counts and retranslates on LanguageChange, then hands every event on to QLabel so its own
    // handling still runs.
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::LanguageChange) {
            ++languageChanges;
            setText(qv::tr(turkish_));
        }
        QLabel::changeEvent(event);
    }

private:
    const char* turkish_;
};

// A freshly built AppLocale shows as Turkish: the button reads "TR" and the Turkish entry is
// checked. The menu holds exactly the two actions, Turkish first.
TEST(LanguageButton, KeysAndFace) {
    AppLocale locale;
    LanguageButton button(nullptr, &locale);
    EXPECT_EQ(button.objectName(), QStringLiteral("language-button"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Dil / Language"));
    EXPECT_EQ(button.text(), QStringLiteral("TR"));
    EXPECT_FALSE(button.icon().isNull());
    auto* turkish = button.findChild<QAction*>(QStringLiteral("language-tr"));
    auto* english = button.findChild<QAction*>(QStringLiteral("language-en"));
    ASSERT_NE(turkish, nullptr);
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(turkish->text(), QStringLiteral("Türkçe"));
    EXPECT_EQ(english->text(), QStringLiteral("English"));
    EXPECT_TRUE(turkish->isChecked());
    EXPECT_FALSE(english->isChecked());
    ASSERT_NE(button.menu(), nullptr);
    EXPECT_EQ(button.menu()->actions().size(), 2);
    EXPECT_EQ(button.menu()->actions().front(), turkish);
}

// Each entry is 48 pixels high, with the app's style sheet or without, whatever the font.
TEST(LanguageButton, EntriesAre48PixelsHigh) {
    qv::AppLocale locale;
    for (const QString& appSheet :
         {QString(), QStringLiteral("QMenu { border: 1px solid #2B3442; font-size: 18px; }")}) {
        SCOPED_TRACE(appSheet.toStdString());
        // The style sheet is set on the whole application. It is cleared again after the loop so
        // that later tests get the default look.
        qApp->setStyleSheet(appSheet);
        qv::LanguageButton button(nullptr, &locale);
        QMenu* menu = button.menu();
        // Polishing applies the style sheet before actionGeometry is measured.
        menu->ensurePolished();
        for (QAction* action : menu->actions()) {
            SCOPED_TRACE(action->objectName().toStdString());
            EXPECT_EQ(menu->actionGeometry(action).height(), 48);
        }
    }
    qApp->setStyleSheet(QString());
}

TEST(LanguageButton, ChoosingAnEntrySwitchesTheLanguage) {
    AppLocale locale;
    LanguageButton button(nullptr, &locale);
    button.findChild<QAction*>(QStringLiteral("language-en"))->trigger();
    EXPECT_EQ(locale.language(), AppLanguage::en);
    EXPECT_EQ(button.text(), QStringLiteral("EN"));
    EXPECT_TRUE(button.findChild<QAction*>(QStringLiteral("language-en"))->isChecked());
    EXPECT_FALSE(button.findChild<QAction*>(QStringLiteral("language-tr"))->isChecked());

    // A switch made elsewhere shows on the button too.
    locale.setLanguage(AppLanguage::tr);
    EXPECT_EQ(button.text(), QStringLiteral("TR"));
    EXPECT_TRUE(button.findChild<QAction*>(QStringLiteral("language-tr"))->isChecked());
}

TEST(LanguageButton, SwitchReachesShownWindowsAndOpenDialogs) {
    AppLocale& locale = AppLocale::instance();
    ASSERT_EQ(locale.language(), AppLanguage::tr);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new LanguageButton(&window);
    auto* title = new TranslatedLabel("Model ve katmanlar", &window);
    layout->addWidget(button);
    layout->addWidget(title);
    window.show();

    QDialog dialog(&window);
    auto* dialogText = new TranslatedLabel("Görünümü kaydet", &dialog);
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(title->text(), QStringLiteral("Model ve katmanlar"));
    EXPECT_EQ(dialogText->text(), QStringLiteral("Görünümü kaydet"));

    // Two passes of processEvents let events posted during the first pass be delivered too. The
    // label checks use EXPECT_GE because the exact number of LanguageChange events is not fixed.
    button->findChild<QAction*>(QStringLiteral("language-en"))->trigger();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_GE(title->languageChanges, 1);
    EXPECT_GE(dialogText->languageChanges, 1);
    EXPECT_EQ(title->text(), QStringLiteral("Model and layers"));
    EXPECT_EQ(dialogText->text(), QStringLiteral("Save view"));
    EXPECT_EQ(button->text(), QStringLiteral("EN"));

    // Switching back checks the Turkish direction and leaves the shared locale as this test found
    // it.
    locale.setLanguage(AppLanguage::tr);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(dialogText->text(), QStringLiteral("Görünümü kaydet"));
}

}  // namespace

// The QApplication must exist before any widget is built, so it is created before gtest starts.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
