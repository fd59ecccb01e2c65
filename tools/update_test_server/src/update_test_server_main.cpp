// update_test_server [VERSION]: serves a release VERSION (default 0.1.15) whose program is the
// marker program, and prints the two settings the app needs to use it. Runs until ended.
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "update_test_server/update_test_server.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::string version = argc > 1 ? argv[1] : "0.1.15";
    QFile program(QStringLiteral(QV_UPDATE_MARKER_PROGRAM));
    if (!program.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "update_test_server: the marker program is missing\n");
        return 1;
    }
    qv::test::UpdateTestServer server;
    server.publish(version,
                   qv::test::makePackage({qv::test::PackageEntry::file(
                       "quorvanel_client", program.readAll().toStdString(), 0755)}),
                   "Deneme sürümü");
    std::printf("QUENMOOR_UPDATE_URL=%s\nQUENMOOR_UPDATE_KEY=%s\n",
                server.baseAddress().toString().toUtf8().constData(), server.publicKeyBase64().c_str());
    std::fflush(stdout);
    return application.exec();
}
