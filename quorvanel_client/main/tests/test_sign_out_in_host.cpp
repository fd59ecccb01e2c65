// The real program on a fresh support folder: the guide opens as a page over the viewer on the first
// start; signing out while it is open closes the page with the viewer and shows the sign-in form,
// and signing in again gives a new viewer without the old page.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>

#include "app_window.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_main.h"

namespace {

using qv::test::kStageData;
using qv::test::runUntil;

bool visible(const QWidget& window, const char* name) {
    const auto* widget = window.findChild<QWidget*>(QLatin1String(name));
    return widget && widget->isVisible();
}

TEST(SignOutInHost, SigningOutClosesTheOpenPageWithTheViewer) {
    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(1000, 640)))
        << window.ErrorText();
    ASSERT_TRUE(signIn.signIn(window)) << signIn.failure();
    ASSERT_TRUE(runUntil([&] { return visible(window, "guide-page"); }));
    QPointer<QWidget> page = window.findChild<QWidget*>(QStringLiteral("guide-page"));
    QPointer<QWidget> viewer = window.findChild<QWidget*>(QStringLiteral("viewer-page"));
    ASSERT_TRUE(viewer);

    // The account button lies under the page; a session can end while a page is open.
    auto* account = window.findChild<QAbstractButton*>(QStringLiteral("account-open"));
    ASSERT_NE(account, nullptr);
    account->click();
    ASSERT_TRUE(runUntil([&] { return visible(window, "account-dialog"); }));
    window.findChild<QAbstractButton*>(QStringLiteral("account-signout"))->click();

    ASSERT_TRUE(runUntil([&] { return visible(window, "login-firm"); }));
    EXPECT_TRUE(runUntil([&] { return page.isNull() && viewer.isNull(); }));
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("page-stack")), nullptr);

    // Signing in again makes a new viewer on a new page stack, with no page left over.
    ASSERT_TRUE(signIn.signIn(window)) << signIn.failure();
    ASSERT_TRUE(runUntil([&] { return visible(window, "viewer-page"); }));
    EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("page-stack")), nullptr);
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    // A fresh support folder (and home) for the whole program: a first start, so the guide opens.
    return qv::test::runWithPrivateHome(argc, argv);
}
