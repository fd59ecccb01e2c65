// quorvanel_client: runs the installed update in its place when there is a newer one (see
// release_start.h); otherwise opens the main window, starts the engine with the app from the data
// folder beside the program, registers the plug-ins and runs the event loop until the window is
// closed.
// A termination signal (SIGTERM, SIGINT, SIGHUP) closes the window as a user would, then the program
// ends as after any close.
// Exit code 0 after the window closed; 1 when there is no display to open the window on, when the
// window or the engine could not be created, or when the app failed to start.

#include <malloc.h>

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>

#include "app_window.h"
#include "close_on_signal.h"
#include "display_check.h"
#include "host_plugins.h"
#include "program_arguments.h"
#include "release_start.h"

namespace {

QtMessageHandler previous_message_handler = nullptr;

// Installed only while the QApplication is built: a window system that cannot be started is a fatal
// message there, which would abort the process. It ends the program with exit code 1 instead.
void StartUpMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (previous_message_handler) previous_message_handler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\nquorvanel_client: cannot start: the window system could not be opened\n",
                 message.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    quorvanel_host::RunInstalledReleaseInstead(argc, argv);

    // glibc's default trimming and per-thread arenas make the software rasteriser randomly several times
    // slower: one arena, large blocks kept in the heap, and the heap trimmed only past 1 GiB.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);

    // Every argument belongs to the app, as given. Qt sees only the program name, so none of its own
    // options (-reverse, -style, -platform, ...) is taken out of the list or acted upon.
    embedding::EngineProject project;
    project.arguments = quorvanel_host::ProgramArguments(argc, argv);

    if (const std::string problem = quorvanel_host::DisplayProblem(); !problem.empty()) {
        std::fprintf(stderr, "quorvanel_client: cannot start: %s\n", problem.c_str());
        return 1;
    }

    static char program_name[] = "quorvanel_client";
    int qt_argc = 1;
    char* qt_argv[] = {argc > 0 && argv[0] ? argv[0] : program_name, nullptr};
    previous_message_handler = qInstallMessageHandler(StartUpMessageHandler);
    QApplication app(qt_argc, qt_argv);
    qInstallMessageHandler(previous_message_handler);
    QCoreApplication::setOrganizationName(QStringLiteral("Quenmoor"));
    QCoreApplication::setApplicationName(QStringLiteral("Quenmoor"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.14+15"));

    project.data_folder =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data")).toStdString();

    quorvanel_host::AppWindow window(project, &quorvanel_host::RegisterHostPlugins);
    // From here a signal is read by the event loop; one that comes while the app starts closes the
    // window as soon as the loop runs.
    quorvanel_host::SignalCloser signal_closer([&window] { window.close(); });
    // The app's entry point has printed why it failed; with no window to show, the program ends.
    window.SetStartFailureCallback([] { QCoreApplication::exit(1); });
    if (!window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(1280, 720))) {
        std::fprintf(stderr, "quorvanel_client: cannot start: %s\n", window.ErrorText().c_str());
        return 1;
    }
    window.SetQuitOnClose(true);
    return app.exec();
}
