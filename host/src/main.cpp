// quorvanel_client: opens the main window, starts the engine with the app from the data folder beside
// the program, registers the plug-ins and runs the event loop until the window is closed.
// Exit code 0 after the window closed, 1 when the window or the engine could not be created.

#include <malloc.h>

#include <QApplication>
#include <QDir>
#include <cstdio>

#include "app_window.h"
#include "host_plugins.h"
#include "program_arguments.h"

int main(int argc, char** argv) {
    // glibc's default trimming and per-thread arenas make the software rasteriser randomly several times
    // slower: one arena, large blocks kept in the heap, and the heap trimmed only past 1 GiB.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quenmoor"));
    QCoreApplication::setApplicationName(QStringLiteral("Quenmoor"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.14+15"));

    // QApplication has taken its own options out of argv; the rest belongs to the app.
    embedding::EngineProject project;
    project.data_folder =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data")).toStdString();
    project.arguments = quorvanel_host::ProgramArguments(argc, argv);

    quorvanel_host::AppWindow window(project, &quorvanel_host::RegisterHostPlugins);
    if (!window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(1280, 720))) {
        std::fprintf(stderr, "quorvanel_client: cannot start: %s\n", window.ErrorText().c_str());
        return 1;
    }
    window.SetQuitOnClose(true);
    app.exec();
    return 0;
}
