// The real program driven through its accessibility tree only, as a screen reader or an
// accessibility-driven test would: every dialog is found among the program's windows by its name,
// its controls by role and name, pressed through their press action, and its labels read. In Turkish
// and English, at 1400 × 800 and 850 × 700. With QV_SAVE_SCREENSHOTS set, a picture of every dialog
// and of the window is saved there.
//
// The accessibility tree is Qt's own (QAccessible), the one its desktop bridge puts on the
// accessibility bus; a window missing from it or a control without a name is missing there too.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "app_window.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_main.h"
#include "in_host_menu.h"

namespace {

using qv::test::kStageData;
using qv::test::runUntil;

// A text in the program's two languages.
struct Words {
    const char* turkish;
    const char* english;
    QString in(bool english) const { return QString::fromUtf8(english ? this->english : turkish); }
};

bool invisible(QAccessibleInterface* node) {
    return node->state().invisible || node->state().offscreen;
}

// The first shown node under `root` (itself included) with `role` whose name passes `named`.
QAccessibleInterface* find(QAccessibleInterface* root, QAccessible::Role role,
                           const std::function<bool(const QString&)>& named, int depth = 0) {
    if (!root || depth > 40 || invisible(root)) return nullptr;
    if (root->role() == role && named(root->text(QAccessible::Name))) return root;
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface* found = find(root->child(i), role, named, depth + 1)) return found;
    return nullptr;
}

QAccessibleInterface* find(QAccessibleInterface* root, QAccessible::Role role, const QString& name) {
    return find(root, role, [&](const QString& n) { return n == name; });
}

// The program's window named `name`, among the windows the accessibility tree lists for it.
QAccessibleInterface* window(const QString& name) {
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    for (int i = 0; application && i < application->childCount(); ++i) {
        QAccessibleInterface* top = application->child(i);
        if (top && !invisible(top) && top->text(QAccessible::Name) == name) return top;
    }
    return nullptr;
}

QAccessibleInterface* waitForWindow(const QString& name) {
    QAccessibleInterface* found = nullptr;
    runUntil([&] { return (found = window(name)) != nullptr; }, 20000);
    return found;
}

// Presses through the accessibility action, from the event loop: a press that opens a modal dialog
// does not return until that dialog closes.
void press(QAccessibleInterface* node) {
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->actionInterface(), nullptr) << node->text(QAccessible::Name).toStdString();
    QPointer<QObject> target = node->object();
    QTimer::singleShot(0, qApp, [target] {
        if (!target) return;
        if (QAccessibleInterface* again = QAccessible::queryAccessibleInterface(target))
            again->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    });
}

// The texts of the shown labels under `root`.
QStringList labels(QAccessibleInterface* root, int depth = 0) {
    QStringList out;
    if (!root || depth > 40 || invisible(root)) return out;
    if (root->role() == QAccessible::StaticText) out << root->text(QAccessible::Name);
    for (int i = 0; i < root->childCount(); ++i) out << labels(root->child(i), depth + 1);
    return out;
}

// The shown controls under `root` that a person acts on but that have no name.
QStringList unnamedControls(QAccessibleInterface* root, int depth = 0) {
    QStringList out;
    if (!root || depth > 40 || invisible(root)) return out;
    static const QList<QAccessible::Role> acted{QAccessible::Button,     QAccessible::CheckBox,
                                                QAccessible::RadioButton, QAccessible::ComboBox,
                                                QAccessible::EditableText, QAccessible::ButtonMenu};
    if (acted.contains(root->role()) && root->text(QAccessible::Name).trimmed().isEmpty())
        out << QString::fromLatin1(root->object() ? root->object()->metaObject()->className() : "?") +
                   QLatin1Char('#') + (root->object() ? root->object()->objectName() : QString());
    for (int i = 0; i < root->childCount(); ++i) out << unnamedControls(root->child(i), depth + 1);
    return out;
}

// The tree under `root`, one node a line, for failure messages.
QString dump(QAccessibleInterface* root, int depth = 0) {
    if (!root || depth > 40) return {};
    QString out = QString(depth * 2, QLatin1Char(' ')) + QString::number(int(root->role()), 16) + QLatin1Char(' ') +
                  root->text(QAccessible::Name) + (invisible(root) ? QStringLiteral(" (hidden)") : QString()) +
                  QLatin1Char(' ') + (root->object() ? root->object()->objectName() : QString()) + QLatin1Char('\n');
    if (invisible(root)) return out;
    for (int i = 0; i < root->childCount(); ++i) out += dump(root->child(i), depth + 1);
    return out;
}

void saveWindow(QAccessibleInterface* node, const QString& name) {
    if (auto* widget = qobject_cast<QWidget*>(node ? node->object() : nullptr))
        qv::test::saveScreenshot(*widget, name);
}

struct Case {
    bool english;
    QSize size;
    QString tag() const {
        return QStringLiteral("%1-%2x%3").arg(english ? "en" : "tr").arg(size.width()).arg(size.height());
    }
};

class AccessibilityInHost : public ::testing::Test {
protected:
    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow host{embedding::EngineProject{kStageData, {}}, &quorvanel_host::RegisterHostPlugins};

    QAccessibleInterface* main() { return QAccessible::queryAccessibleInterface(&host); }

    // Opens the account dialog from the side panel through the tree.
    QAccessibleInterface* openAccount(bool english) {
        const QString prefix = Words{"Hesap (", "Account ("}.in(english);
        QAccessibleInterface* button =
            find(main(), QAccessible::Button, [&](const QString& n) { return n.startsWith(prefix); });
        EXPECT_NE(button, nullptr) << "account button\n" << dump(main()).toStdString();
        if (!button) return nullptr;
        press(button);
        QAccessibleInterface* dialog = waitForWindow(Words{"Hesap", "Account"}.in(english));
        EXPECT_NE(dialog, nullptr) << "account dialog";
        return dialog;
    }

    void closeWith(QAccessibleInterface* dialog, const Words& button, bool english) {
        const QString title = dialog->text(QAccessible::Name);
        press(find(dialog, QAccessible::Button, button.in(english)));
        EXPECT_TRUE(runUntil([&] { return window(title) == nullptr; }, 20000)) << title.toStdString();
    }

    void checkDialog(QAccessibleInterface* dialog, const Case& c, const char* picture) {
        ASSERT_NE(dialog, nullptr) << picture;
        EXPECT_EQ(unnamedControls(dialog).join(QLatin1Char(' ')).toStdString(), "") << picture;
        auto* widget = qobject_cast<QWidget*>(dialog->object());
        ASSERT_NE(widget, nullptr);
        // Inside the screen the window is on.
        EXPECT_TRUE(widget->screen()->geometry().contains(widget->frameGeometry()))
            << picture << " " << widget->frameGeometry().width() << "x" << widget->frameGeometry().height();
        saveWindow(dialog, QStringLiteral("%1-%2.png").arg(QString::fromLatin1(picture), c.tag()));
    }
};

TEST_F(AccessibilityInHost, EveryDialogIsFoundPressedAndReadThroughTheTree) {
    ASSERT_TRUE(qv::test::detail::openAndSignIn(host, signIn, QSize(1400, 800),
                                                 QRegularExpression(QStringLiteral("^gemi_blok_B12\\.3dm · ")),
                                                 60000));
    ASSERT_TRUE(qv::test::closeGuideIfShown(host));

    const Case cases[] = {{false, {1400, 800}}, {false, {850, 700}}, {true, {1400, 800}}, {true, {850, 700}}};
    // The language the program starts in follows the system's; the account dialog switches it.
    bool english = find(main(), QAccessible::Button, [](const QString& n) {
                       return n.startsWith(QStringLiteral("Account ("));
                   }) != nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag().toStdString());
        host.resize(c.size);
        QCoreApplication::processEvents();

        // The account dialog: its account lines and its buttons; the language is switched here.
        QAccessibleInterface* account = openAccount(english);
        ASSERT_NE(account, nullptr);
        if (c.english != english) {
            auto* widget = qobject_cast<QWidget*>(account->object());
            auto* action = widget->findChild<QAction*>(c.english ? QStringLiteral("language-en")
                                                                  : QStringLiteral("language-tr"));
            ASSERT_NE(action, nullptr);
            action->trigger();
            english = c.english;
            ASSERT_TRUE(runUntil([&] { return window(Words{"Hesap", "Account"}.in(english)) != nullptr; }));
            account = window(Words{"Hesap", "Account"}.in(english));
        }
        EXPECT_NE(find(account, QAccessible::Button, Words{"Çıkış yap", "Sign out"}.in(english)), nullptr);
        EXPECT_NE(find(account, QAccessible::Button, Words{"Şifre değiştir", "Change password"}.in(english)),
                  nullptr);
        EXPECT_TRUE(labels(account).contains(Words{"Dil", "Language"}.in(english))) << labels(account).join('|').toStdString();
        checkDialog(account, c, "account");
        closeWith(account, {"Kapat", "Close"}, english);

        // The company models dialog.
        press(find(main(), QAccessible::Button,
                   Words{"Firmanın modelleri: indir, yayınla", "Company models: download, publish"}.in(english)));
        QAccessibleInterface* firm = waitForWindow(Words{"Firmanın modelleri", "Company models"}.in(english));
        ASSERT_NE(firm, nullptr);
        EXPECT_TRUE(runUntil([&] {
            return find(firm, QAccessible::StaticText, [](const QString& n) { return n.contains(QLatin1Char('"')); });
        })) << labels(firm).join('|').toStdString();
        EXPECT_NE(find(firm, QAccessible::Button, Words{"Yenile", "Refresh"}.in(english)), nullptr);
        checkDialog(firm, c, "company-models");
        closeWith(firm, {"Kapat", "Close"}, english);

        // The notes panel and, from it, the note editor.
        press(find(main(), QAccessible::Button, Words{"Notlar", "Notes"}.in(english)));
        QAccessibleInterface* notes = waitForWindow(Words{"Notlar", "Notes"}.in(english));
        ASSERT_NE(notes, nullptr);
        EXPECT_TRUE(labels(notes).contains(Words{"Notlar", "Notes"}.in(english)));
        checkDialog(notes, c, "notes");
        press(find(notes, QAccessible::Button, Words{"Genel not ekle", "Add general note"}.in(english)));
        QAccessibleInterface* editor = waitForWindow(Words{"Not ekle", "Add note"}.in(english));
        ASSERT_NE(editor, nullptr);
        EXPECT_NE(find(editor, QAccessible::Button, Words{"Kaydet", "Save"}.in(english)), nullptr);
        checkDialog(editor, c, "note-editor");
        closeWith(editor, {"Vazgeç", "Cancel"}, english);
        notes = window(Words{"Notlar", "Notes"}.in(english));
        ASSERT_NE(notes, nullptr);
        closeWith(notes, {"Kapat", "Close"}, english);

        // The open-model dialog.
        press(find(main(), QAccessible::Button, Words{"Model aç", "Open model"}.in(english)));
        QAccessibleInterface* open = waitForWindow(Words{"Model aç", "Open model"}.in(english));
        ASSERT_NE(open, nullptr);
        EXPECT_TRUE(labels(open).contains(Words{"Model aç", "Open model"}.in(english)));
        checkDialog(open, c, "open-model");
        closeWith(open, {"Kapat", "Close"}, english);

        // The window itself: every control named.
        EXPECT_EQ(unnamedControls(main()).join(QLatin1Char(' ')).toStdString(), "");
        qv::test::saveScreenshot(host, QStringLiteral("viewer-%1.png").arg(c.tag()));
    }
    host.close();
}

}  // namespace

int main(int argc, char** argv) {
    // A fresh support folder (and home) for the whole program.
    return qv::test::runWithPrivateHome(argc, argv);
}
