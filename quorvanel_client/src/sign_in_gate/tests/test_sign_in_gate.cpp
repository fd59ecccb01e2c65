// The sign-in gate, its form and the account dialog, driven as a user would against the company test
// server in this process.
#include <company_server/device_identity.h>
#include <company_server/session_controller.h>
#include <company_test_server/company_test_server.h>
#include <gtest/gtest.h>
#include <sign_in_gate/account_button.h>
#include <sign_in_gate/account_dialog.h>
#include <sign_in_gate/session_scope.h>
#include <sign_in_gate/sign_in_gate.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace qv {
namespace {

using test::CompanyTestServer;
using test::ScriptedReply;

// This is the password registered for the test account; signIn and the account dialog test both
// use it.
const std::string kPassword = "deniz-feneri-9";

// Spins the event loop in 10 ms slices until the predicate holds or the time runs out. The final
// check is returned, so a success on the last slice still counts.
bool waitUntil(const std::function<bool()>& done, int milliseconds = 8000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Missing and hidden widgets both give null, so a test can assert "not shown" with a single
// comparison.
template <typename T>
T* visible(const QWidget& root, const char* name) {
    T* widget = root.findChild<T*>(QString::fromLatin1(name));
    return widget && widget->isVisible() ? widget : nullptr;
}

// Each test gets a fresh temporary support folder and a test server holding one account.
class SignInGateTest : public testing::Test {
protected:
    SignInGateTest() {
        test::TestAccount account;
        account.firm = "TERSANE";
        account.license = "lic-7";
        // The markup in the customer name checks that server texts are shown literally.
        account.customer = "Mavi <b>Tersane</b>";
        account.user = "mert";
        // The empty display name checks that the account dialog falls back to the user name.
        account.name = "";
        account.role = "admin";
        server.addAccount(account, kPassword);
    }

    // A gate whose child is a label that reports the session controller it finds above it.
    // Generous limits: a loaded test machine must not turn a slow answer into a failed sign-in.
    std::unique_ptr<SignInGate> makeGate(TransportLimits limits = {6000ms, 6000ms, 6000ms}) {
        // The gate is pointed at the temporary folder and at this test server's address and public
        // key.
        SignInGate::Setup setup;
        const QString folder = support.path();
        setup.supportFolder = [folder] { return folder; };
        setup.settings = [this] {
            return CompanyServerSettings::fromValues(server.baseAddress().toString().toStdString(),
                                                     server.publicKeyBase64());
        };
        setup.limits = limits;
        // Each child carries an AccountButton for the dialog tests; childrenMade counts how many
        // times the gate asked for a child.
        auto makeChild = [this]() -> std::unique_ptr<QWidget> {
            auto child = std::make_unique<QWidget>();
            child->setObjectName(QStringLiteral("viewer-child"));
            new AccountButton(child.get());
            ++childrenMade;
            return child;
        };
        auto gate = std::make_unique<SignInGate>(makeChild, QStringLiteral("0.1.14"), std::move(setup));
        gate->resize(900, 700);
        // Showing the gate is what starts setUp, through its showEvent.
        gate->show();
        return gate;
    }

    // Types into a field one key at a time, as a user does.
    static void type(QLineEdit* field, const std::string& text) {
        // Focus is set first, as a user's click would, before the keys go in.
        field->setFocus();
        QTest::keyClicks(field, QString::fromStdString(text));
    }

    // Fills only the empty fields, because a stored account prefills company code and user name,
    // then presses Enter and waits until the child is shown.
    void signIn(SignInGate& gate) {
        ASSERT_TRUE(waitUntil([&] { return visible<QLineEdit>(gate, "login-password"); }));
        auto* firm = visible<QLineEdit>(gate, "login-firm");
        auto* user = visible<QLineEdit>(gate, "login-username");
        auto* password = visible<QLineEdit>(gate, "login-password");
        if (firm->text().isEmpty()) type(firm, "TERSANE");
        if (user->text().isEmpty()) type(user, "mert");
        type(password, kPassword);
        QTest::keyClick(password, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return visible<QWidget>(gate, "viewer-child"); }));
    }

    QTemporaryDir support;
    CompanyTestServer server{CompanyTestServer::Options{}};
    int childrenMade = 0;
};

TEST_F(SignInGateTest, FirstStartShowsAnEmptyFormWithTheCompanyCodeFocusedAndTheDeviceLine) {
    auto gate = makeGate();
    ASSERT_TRUE(waitUntil([&] { return visible<QLineEdit>(*gate, "login-firm"); }));
    auto* firm = visible<QLineEdit>(*gate, "login-firm");
    EXPECT_TRUE(firm->text().isEmpty());
    EXPECT_TRUE(visible<QLineEdit>(*gate, "login-username")->text().isEmpty());
    // The company code field has focus because it is empty.
    EXPECT_EQ(gate->window()->focusWidget(), firm);
    auto* password = visible<QLineEdit>(*gate, "login-password");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    auto* toggle = password->findChild<QAction*>(QStringLiteral("login-password-toggle"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Şifreyi göster"));
    // Each trigger flips the echo mode and the tooltip together.
    toggle->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Şifreyi gizle"));
    toggle->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(visible<QLabel>(*gate, "login-message"), nullptr);
    EXPECT_EQ(visible<QPushButton>(*gate, "login-retry"), nullptr);

    // setUp wrote this file. Its trimmed content is the device id, and the device name argument
    // plays no part in the check.
    QFile idFile(support.filePath(QStringLiteral("device-id")));
    ASSERT_TRUE(idFile.open(QIODevice::ReadOnly));
    const DeviceIdentity identity(idFile.readAll().trimmed().toStdString(), "unused");
    const QString line = visible<QLabel>(*gate, "login-device")->text();
    EXPECT_TRUE(line.startsWith(QStringLiteral("Bu cihaz: "))) << line.toStdString();
    // The device line ends with the first 12 characters of the id.
    EXPECT_TRUE(line.endsWith(QStringLiteral(" · ") + QString::fromStdString(identity.id()).left(12)))
        << line.toStdString();
    // No child is made before a sign-in.
    EXPECT_EQ(childrenMade, 0);
}

TEST_F(SignInGateTest, EnterInThePasswordFieldSignsInAndTheChildFindsTheController) {
    auto gate = makeGate();
    signIn(*gate);
    EXPECT_EQ(childrenMade, 1);
    QWidget* child = gate->child();
    ASSERT_NE(child, nullptr);
    // The child finds the controller by climbing to its scope. The gate sits above the scope, so
    // maybeOf on the gate itself finds nothing.
    EXPECT_EQ(SessionScope::maybeOf(child), gate->controller());
    ASSERT_NE(gate->controller(), nullptr);
    EXPECT_EQ(gate->controller()->state(), SessionState::active);
    QWidget outside;
    EXPECT_EQ(SessionScope::maybeOf(&outside), nullptr);
    EXPECT_EQ(SessionScope::maybeOf(gate.get()), nullptr);
    // The password went out once and stays nowhere in the form.
    EXPECT_TRUE(gate->findChild<QLineEdit*>(QStringLiteral("login-password"))->text().isEmpty());
    // Exactly one login request reached the server.
    EXPECT_EQ(server.requestCount("/v1/login"), 1);
}

TEST_F(SignInGateTest, RefusedSignInEmptiesThePasswordAndShowsTheServersMessage) {
    auto gate = makeGate();
    ASSERT_TRUE(waitUntil([&] { return visible<QLineEdit>(*gate, "login-password"); }));
    type(visible<QLineEdit>(*gate, "login-firm"), "TERSANE");
    type(visible<QLineEdit>(*gate, "login-username"), "mert");
    type(visible<QLineEdit>(*gate, "login-password"), "yanlis-sifre");
    QTest::mouseClick(visible<QPushButton>(*gate, "login-submit"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return visible<QLabel>(*gate, "login-message"); }));
    EXPECT_EQ(visible<QLabel>(*gate, "login-message")->text(),
              QStringLiteral("Firma kodu, kullanıcı adı veya şifre hatalı."));
    EXPECT_TRUE(visible<QLineEdit>(*gate, "login-password")->text().isEmpty());
    EXPECT_EQ(visible<QLineEdit>(*gate, "login-firm")->text(), QStringLiteral("TERSANE"));
    // A refusal hides retry, and no child is made.
    EXPECT_EQ(visible<QPushButton>(*gate, "login-retry"), nullptr);
    EXPECT_EQ(childrenMade, 0);
}

// The first gate signs in, which stores the account in the shared support folder; it is destroyed
// at the end of the block.
TEST_F(SignInGateTest, UnreachableServerShowsTheSentenceTheStoredAccountAndARetryThatWorks) {
    {
        auto first = makeGate();
        signIn(*first);
    }
    // The next resume is answered too late.
    ScriptedReply late;
    // A 2500 ms delay exceeds the 1000 ms limits of the next gate, so its automatic resume times
    // out.
    late.delayBeforeHeaders = 2500ms;
    server.script("/v1/resume", late);
    auto gate = makeGate({1000ms, 1000ms, 1000ms});
    ASSERT_TRUE(waitUntil([&] { return visible<QLabel>(*gate, "login-message"); }));
    EXPECT_EQ(visible<QLabel>(*gate, "login-message")->text(),
              QStringLiteral("Firma sunucusuna ulaşılamıyor: sunucu yanıt vermedi."));
    EXPECT_EQ(visible<QLineEdit>(*gate, "login-firm")->text(), QStringLiteral("TERSANE"));
    EXPECT_EQ(visible<QLineEdit>(*gate, "login-username")->text(), QStringLiteral("mert"));
    // Focus goes to the password because the company code was prefilled.
    EXPECT_EQ(gate->window()->focusWidget(), visible<QLineEdit>(*gate, "login-password"));
    auto* retry = visible<QPushButton>(*gate, "login-retry");
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), QStringLiteral("Yeniden dene"));
    // "Giriş yap" is the filled main action; "Yeniden dene" a text button, not a second full-width one.
    auto* submit = visible<QPushButton>(*gate, "login-submit");
    ASSERT_NE(submit, nullptr);
    EXPECT_EQ(submit->property("buttonStyle").toString(), QStringLiteral("filled"));
    EXPECT_EQ(retry->property("buttonStyle").toString(), QStringLiteral("text"));
    // As a left-aligned text button, retry is narrower than half of the full-width sign-in button.
    EXPECT_LT(retry->width(), submit->width() / 2);

    // Slow again: the busy state is seen, then the answer comes in time.
    ScriptedReply slow;
    // At 150 ms the answer is within the 1000 ms limits, yet slow enough for the busy state to be
    // seen.
    slow.delayBeforeHeaders = 150ms;
    server.script("/v1/resume", slow);
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return visible<QLabel>(*gate, "login-busy-text"); }));
    EXPECT_EQ(visible<QLabel>(*gate, "login-busy-text")->text(), QStringLiteral("Giriş yapılıyor…"));
    // While working, the fields are hidden along with the password.
    EXPECT_EQ(visible<QLineEdit>(*gate, "login-password"), nullptr);
    EXPECT_TRUE(waitUntil([&] { return visible<QWidget>(*gate, "viewer-child"); }));
}

TEST_F(SignInGateTest, AccountDialogShowsTheAccountChangesThePasswordAndSignsOut) {
    auto gate = makeGate();
    signIn(*gate);
    QPointer<QWidget> firstChild = gate->child();
    auto* button = gate->findChild<AccountButton*>(QStringLiteral("account-open"));
    ASSERT_NE(button, nullptr);
    // The button's tooltip names the signed-in user.
    EXPECT_EQ(button->toolTip(), QStringLiteral("Hesap (mert)"));
    QTest::mouseClick(button, Qt::LeftButton);
    AccountDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = gate->window()->findChild<AccountDialog*>(QStringLiteral("account-dialog"));
        return dialog && dialog->isVisible();
    }));
    // An empty display name shows the user name; server texts are plain text.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("account-name"))->text(), QStringLiteral("mert"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("account-role"))->text(),
              QStringLiteral("mert · Yönetici"));
    auto* firm = dialog->findChild<QLabel*>(QStringLiteral("account-firm"));
    // The markup appears literally because the label is plain text.
    EXPECT_EQ(firm->text(), QStringLiteral("Mavi <b>Tersane</b> (TERSANE)"));
    EXPECT_EQ(firm->textFormat(), Qt::PlainText);

    QTest::mouseClick(visible<QPushButton>(*dialog, "account-change-password"), Qt::LeftButton);
    auto* oldField = visible<QLineEdit>(*dialog, "account-old-password");
    auto* newField = visible<QLineEdit>(*dialog, "account-new-password");
    ASSERT_TRUE(oldField && newField);
    type(oldField, "yanlis");
    type(newField, "yeni-sifre-12");
    // Enter in the new password field submits the change, here with a wrong current password.
    QTest::keyClick(newField, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return visible<QLabel>(*dialog, "account-error"); }));
    EXPECT_EQ(visible<QLabel>(*dialog, "account-error")->text(), QStringLiteral("Şimdiki şifre yanlış."));

    oldField->clear();
    newField->clear();
    type(oldField, kPassword);
    type(newField, "yeni-sifre-12");
    QTest::mouseClick(visible<QPushButton>(*dialog, "account-save-password"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return visible<QLabel>(*dialog, "account-info"); }));
    EXPECT_EQ(visible<QLabel>(*dialog, "account-info")->text(),
              QStringLiteral("Şifreniz değişti. Diğer cihazlarınızda yeniden giriş yapmanız gerekir."));
    // After success the password fields hide and both are emptied.
    EXPECT_EQ(visible<QLineEdit>(*dialog, "account-old-password"), nullptr);
    EXPECT_TRUE(oldField->text().isEmpty());
    EXPECT_TRUE(newField->text().isEmpty());
    // Changing the password keeps this session active.
    EXPECT_EQ(gate->controller()->state(), SessionState::active);

    // Sign-out brings the form back, and the old child is deleted later from the event loop.
    QTest::mouseClick(visible<QPushButton>(*dialog, "account-signout"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return visible<QLineEdit>(*gate, "login-password"); }));
    // The QPointer turns null once the deferred delete has run.
    EXPECT_TRUE(waitUntil([&] { return firstChild.isNull(); }));
    // The stored company code and user name are filled in again, and the server holds no session.
    EXPECT_EQ(visible<QLineEdit>(*gate, "login-firm")->text(), QStringLiteral("TERSANE"));
    EXPECT_EQ(visible<QLineEdit>(*gate, "login-username")->text(), QStringLiteral("mert"));
    EXPECT_TRUE(visible<QLineEdit>(*gate, "login-password")->text().isEmpty());
    EXPECT_EQ(server.sessionCount(), 0);

    // Signing in again, with the new password, makes a new child.
    auto* password = visible<QLineEdit>(*gate, "login-password");
    type(password, "yeni-sifre-12");
    QTest::keyClick(password, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return visible<QWidget>(*gate, "viewer-child"); }));
    // Signing in again with the new password asks the factory for a second child.
    EXPECT_EQ(childrenMade, 2);
    EXPECT_NE(gate->child(), nullptr);
}

TEST_F(SignInGateTest, TheAccountDialogIsAWindowForAssistiveToolsAndAPressOutsideClosesIt) {
    auto gate = makeGate();
    signIn(*gate);
    auto* button = gate->findChild<AccountButton*>(QStringLiteral("account-open"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<AccountDialog> dialog;
    ASSERT_TRUE(waitUntil([&] {
        dialog = gate->window()->findChild<AccountDialog*>(QStringLiteral("account-dialog"));
        return dialog && dialog->isVisible();
    }));
    // A window of its own that the accessibility tree lists among the program's windows (popup
    // windows are left out of it), with its buttons named.
    EXPECT_NE(dialog->windowType(), Qt::Popup);
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(application, nullptr);
    bool listed = false;
    // The dialog must appear among the application's top-level accessible children.
    for (int i = 0; i < application->childCount(); ++i)
        if (QAccessibleInterface* child = application->child(i); child && child->object() == dialog.data())
            listed = true;
    EXPECT_TRUE(listed);
    QAccessibleInterface* signOut =
        QAccessible::queryAccessibleInterface(visible<QPushButton>(*dialog, "account-signout"));
    ASSERT_NE(signOut, nullptr);
    EXPECT_EQ(signOut->role(), QAccessible::Button);
    EXPECT_EQ(signOut->text(QAccessible::Name), QStringLiteral("Çıkış yap"));

    // A press on the main window closes the dialog and does not reach the window: the account button
    // under it does not open a second dialog.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));
    // The extra event pass lets any second dialog that the press might have opened appear before
    // counting.
    QCoreApplication::processEvents();
    int open = 0;
    for (AccountDialog* d : gate->window()->findChildren<AccountDialog*>())
        if (d->isVisible()) ++open;
    EXPECT_EQ(open, 0);
    // Closing the dialog leaves the session active.
    EXPECT_EQ(gate->controller()->state(), SessionState::active);
}

TEST_F(SignInGateTest, SetUpFailureIsShownInsteadOfTheForm) {
    SignInGate::Setup setup;
    // A file where the support folder should be: the device-id file cannot be written.
    const QString blocked = support.filePath(QStringLiteral("blocked"));
    // A plain file named "blocked" means the folder "blocked/inner" cannot be created.
    QFile(blocked).open(QIODevice::WriteOnly);
    setup.supportFolder = [blocked] { return blocked + QStringLiteral("/inner"); };
    // No settings are given, so the gate uses its default loader; the failure comes first, when
    // the device-id is read.
    SignInGate gate([] { return std::make_unique<QWidget>(); }, QStringLiteral("0.1.14"), std::move(setup));
    gate.show();
    ASSERT_TRUE(waitUntil([&] { return visible<QLabel>(gate, "sign-in-error"); }));
    const QString text = visible<QLabel>(gate, "sign-in-error")->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Giriş başlatılamadı: "))) << text.toStdString();
    // The text must carry the failure's own message after the fixed sentence.
    EXPECT_GT(text.size(), QStringLiteral("Giriş başlatılamadı: ").size());
    // The form is never built when setUp fails.
    EXPECT_EQ(gate.findChild<QLineEdit*>(QStringLiteral("login-firm")), nullptr);
}

}  // namespace
}  // namespace qv

// The QApplication is created before the tests start and lives across all of them, since every
// widget test needs one.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
