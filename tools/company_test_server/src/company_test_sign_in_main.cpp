// company_test_sign_in: signs this computer's app in to a company server as the sign-in form does,
// so the next start of the program resumes the session instead of showing the form. For scripts
// that start the program where nobody can type (screenshots under a private X server).
//
//   company_test_sign_in --firm FIRM --user USER [--support DIR] < password
//
// Reads the password from its standard input (never from the command line, which others can
// see), the server from QUENMOOR_SERVER_URL and QUENMOOR_SERVER_KEY, and uses the app's own device
// identity and account store in DIR (default: the app's support folder, Quenmoor/Quenmoor under the
// data home). Exit code 0 when signed in; 1 with one line on standard error otherwise.
#include <company_server/account_store.h>
#include <company_server/company_server_client.h>
#include <company_server/device_identity.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

QCoro::Task<> signIn(std::filesystem::path support, std::string firm, std::string user, std::string password,
                     int& exitCode) {
    try {
        QCoro::Task<qv::DeviceIdentity> reading = qv::DeviceIdentity::read(support / "device-id");
        const qv::DeviceIdentity identity = co_await std::move(reading);
        const qv::AccountStore store(support / "account.json");
        QCoro::Task<qv::DeviceKeyPair> keying = store.deviceKey(identity);
        const qv::DeviceKeyPair key = co_await std::move(keying);
        const qv::CompanyServerSettings settings = qv::CompanyServerSettings::load();
        if (!settings.usable()) throw qv::ServerUnreachable(settings.problem);
        const qv::CompanyServerClient client(identity, key, settings, "0.1.14");
        QCoro::Task<qv::CompanyServerClient::LoginResult> login =
            client.login(firm, user, std::move(password));
        const qv::CompanyServerClient::LoginResult result = co_await std::move(login);
        QCoro::Task<> storing =
            store.setAccount(identity, result.token.firm, result.token.user, result.remember);
        co_await std::move(storing);
        exitCode = 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "company_test_sign_in: %s\n", error.what());
        exitCode = 1;
    }
    QCoreApplication::exit(exitCode);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::string firm, user;
    QString support;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--firm")
            firm = argv[i + 1];
        else if (arg == "--user")
            user = argv[i + 1];
        else if (arg == "--support")
            support = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (firm.empty() || user.empty()) {
        std::fprintf(stderr,
                     "usage: company_test_sign_in --firm FIRM --user USER [--support DIR] < password\n");
        return 2;
    }
    if (support.isEmpty()) {
        // The app's support folder: Qt's AppDataLocation with organisation and application "Quenmoor".
        QCoreApplication::setOrganizationName(QStringLiteral("Quenmoor"));
        QCoreApplication::setApplicationName(QStringLiteral("Quenmoor"));
        support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    std::string password;
    std::getline(std::cin, password);
    int exitCode = 1;
    QTimer::singleShot(0, [&] {
        QCoro::Task<> task =
            signIn(QDir(support).filesystemAbsolutePath(), firm, user, std::move(password), exitCode);
        (void)task;
    });
    application.exec();
    return exitCode;
}
