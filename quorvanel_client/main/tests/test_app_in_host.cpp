// The real program's pieces together: the host's window and engine with the viewport plug-in load the
// staged app (data/app.so), which signs in to a company test server through its form and then opens a
// generated package, or the sample without an argument; the app's status line then names the loaded
// model and its object count. Signing out from the account dialog returns to the filled form.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>
#include <shipgen/ship_model.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app_window.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_main.h"

namespace {

using qv::test::kStageData;
using qv::test::runUntil;
using qv::test::statusLine;

// The status line of a loaded model: its file name, then its object count in either language.
const QRegularExpression kLoaded(QStringLiteral("^gemi_blok_B12\\.3dm · (\\d+) (nesne|objects)"));

bool loadedOrFailed(const QWidget& window) {
    return kLoaded.match(statusLine(window)).hasMatch() || statusLine(window).contains(QLatin1Char(':'));
}

QString openAndWait(const std::vector<std::string>& arguments) {
    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, arguments},
                                     &quorvanel_host::RegisterHostPlugins);
    EXPECT_TRUE(window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(640, 400)))
        << window.ErrorText();
    EXPECT_TRUE(signIn.signIn(window)) << signIn.failure();
    runUntil([&] { return loadedOrFailed(window); });
    const QString status = statusLine(window);
    window.close();
    return status;
}

TEST(AppInHost, OpensThePackageGivenAsArgument) {
    QTemporaryDir temp;
    kv::shipgen::ShipOptions options;
    options.target_objects = 60;
    options.detail = 1;
    const std::string folder = temp.filePath(QStringLiteral("paket")).toStdString();
    const auto ship = kv::shipgen::writeShipPackage(folder, options);

    const QString status = openAndWait({folder});
    const auto match = kLoaded.match(status);
    ASSERT_TRUE(match.hasMatch()) << status.toStdString();
    EXPECT_EQ(match.captured(1).toULongLong(), ship.objects.size());
}

TEST(AppInHost, OpensTheSampleWithoutArgumentsFromTheSupportFolder) {
    const QString status = openAndWait({});
    ASSERT_TRUE(kLoaded.match(status).hasMatch()) << status.toStdString();
    const QString copied =
        qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quenmoor/Quenmoor/sample_model");
    for (const char* name : {"manifest.json", "objects.jsonl", "objects.idx", "meshes.bin"})
        EXPECT_TRUE(QFileInfo::exists(copied + QLatin1Char('/') + QLatin1String(name))) << name;
}

TEST(AppInHost, SignsInAsANewUserShowsTheSampleAndSignsOutToTheFilledForm) {
    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(800, 560)))
        << window.ErrorText();
    // The program starts at the sign-in form: no viewer before a session is held.
    ASSERT_TRUE(runUntil([&] {
        const auto* field = window.findChild<QLineEdit*>(QStringLiteral("login-firm"));
        return field && field->isVisible();
    }));
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("viewer-screen")), nullptr);

    ASSERT_TRUE(signIn.signIn(window)) << signIn.failure();
    ASSERT_TRUE(runUntil([&] { return kLoaded.match(statusLine(window)).hasMatch(); }))
        << statusLine(window).toStdString();

    // The side panel shows the sample: its title without the extension, its size and the tabs, with
    // the account button in the panel's title row.
    const auto label = [&](const char* name) {
        const auto* found = window.findChild<QLabel*>(QLatin1String(name));
        return found && found->isVisible() ? found->text() : QString();
    };
    ASSERT_TRUE(runUntil([&] { return !label("model-title").isEmpty(); }));
    EXPECT_EQ(label("model-title"), QStringLiteral("gemi_blok_B12"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+ (nesne|objects) · \\d+\\.\\d × \\d+\\.\\d × \\d+\\.\\d m$"))
                    .match(label("model-summary"))
                    .hasMatch())
        << label("model-summary").toStdString();
    const auto* layersTab = window.findChild<QWidget*>(QStringLiteral("tab-layers"));
    EXPECT_TRUE(layersTab && layersTab->isVisible());
    EXPECT_FALSE(window.findChild<QWidget*>(QStringLiteral("model-list"))->isVisible());

    auto* account = window.findChild<QToolButton*>(QStringLiteral("account-open"));
    ASSERT_TRUE(account && account->isVisible());
    EXPECT_EQ(account->parentWidget()->objectName(), QStringLiteral("viewer-buttons"));
    QTest::mouseClick(account, Qt::LeftButton);
    QPushButton* signOut = nullptr;
    ASSERT_TRUE(runUntil([&] {
        signOut = window.findChild<QPushButton*>(QStringLiteral("account-signout"));
        return signOut && signOut->isVisible();
    }));
    QTest::mouseClick(signOut, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] {
        const auto* field = window.findChild<QLineEdit*>(QStringLiteral("login-password"));
        return field && field->isVisible() && !window.findChild<QWidget*>(QStringLiteral("viewer-screen"));
    }));
    EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("login-firm"))->text().toStdString(),
              signIn.account().firm);
    EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("login-username"))->text().toStdString(),
              signIn.account().user);
    EXPECT_TRUE(window.findChild<QLineEdit*>(QStringLiteral("login-password"))->text().isEmpty());
    EXPECT_EQ(signIn.server().sessionCount(), 0);
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
