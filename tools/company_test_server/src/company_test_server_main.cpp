// company_test_server: the company test server as a program, for trying the app on one computer.
//
//   company_test_server --data DIR [--port N] [--demo-account] [--server-json FILE]
//
// Serves the company protocol on 127.0.0.1 (an ephemeral port unless --port) with its state in DIR.
// First prints the two settings the app needs, one per line, as QUENMOOR_SERVER_URL=… and
// QUENMOOR_SERVER_KEY=…; with --server-json also writes them as the app's server.json. With
// --demo-account it makes sure the account DEMO / demo exists and gives it a new random password,
// printed on the terminal, so the person who started the server can sign in. Runs until killed; every
// change is already on disk, so ending it loses nothing.
#include <app_data/safe_file_write.h>

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <cstring>
#include <string>

#include "company_test_server/app_sign_in.h"
#include "company_test_server/company_test_server.h"
#include "company_test_server/notes_sync_service.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: company_test_server --data DIR [--port N] [--demo-account] [--server-json FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    qv::test::CompanyTestServer::Options options;
    bool demo = false;
    QString serverJson;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--data" && i + 1 < argc) {
            options.dataFolder = argv[++i];
        } else if (arg == "--port" && i + 1 < argc) {
            options.port = static_cast<quint16>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--demo-account") {
            demo = true;
        } else if (arg == "--server-json" && i + 1 < argc) {
            serverJson = QString::fromLocal8Bit(argv[++i]);
        } else {
            return usage();
        }
    }
    if (options.dataFolder.empty()) return usage();
    try {
        QDir().mkpath(QString::fromStdString(options.dataFolder.string()));
        qv::test::CompanyTestServer server(options);
        qv::test::NotesSyncService notes(server);
        std::printf("QUENMOOR_SERVER_URL=%s\nQUENMOOR_SERVER_KEY=%s\n",
                    server.baseAddress().toString().toUtf8().constData(), server.publicKeyBase64().c_str());
        if (!serverJson.isEmpty() &&
            !qv::writeFileReplacing(serverJson,
                                    QByteArray::fromStdString(server.settingsJson().dump(2) + "\n"))) {
            std::fprintf(stderr, "company_test_server: cannot write %s\n",
                         serverJson.toLocal8Bit().constData());
            return 1;
        }
        if (demo) {
            const qv::test::DemoAccount account = qv::test::addDemoAccount(server);
            std::printf("Demo account: company code %s, user name %s, password %s\n", account.firm.c_str(),
                        account.user.c_str(), account.password.c_str());
        }
        std::fflush(stdout);
        return application.exec();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "company_test_server: %s\n", error.what());
        return 1;
    }
}
