// The program itself, started as a user starts it, on the embedding layer's stand-in app: a copy of
// quorvanel_client sits beside a data folder holding that app, which reports on standard output what
// reached it (arguments, layout direction, keyboard focus and keys). Runs under Xvfb.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

namespace {

const QString kProgram = QStringLiteral(HOST_STAND_IN_PROGRAM);
const QString kLibraries = QStringLiteral(HOST_STAGE_DIR);

class HostProgram {
public:
    // env_changes: "NAME=value" sets, "NAME" alone removes.
    explicit HostProgram(const QStringList& arguments, const QStringList& env_changes = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), kLibraries);
        env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        for (const QString& change : env_changes) {
            const qsizetype eq = change.indexOf(QLatin1Char('='));
            if (eq < 0)
                env.remove(change);
            else
                env.insert(change.left(eq), change.mid(eq + 1));
        }
        process_.setProcessEnvironment(env);
        process_.start(kProgram, arguments);
    }
    ~HostProgram() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Waits for a whole line on standard output.
    bool WaitForLine(const QString& line, int milliseconds = 20000) {
        QElapsedTimer timer;
        timer.start();
        while (!HasLine(line) && timer.elapsed() < milliseconds && process_.state() != QProcess::NotRunning)
            process_.waitForReadyRead(50);
        return HasLine(line);
    }

    bool HasLine(const QString& line) {
        out_ += QString::fromUtf8(process_.readAllStandardOutput());
        return out_.split(QLatin1Char('\n')).contains(line);
    }

    // The exit code once the program ended by itself, or -1 when it was still running or crashed.
    int WaitForExit(int milliseconds = 20000) {
        if (!process_.waitForFinished(milliseconds)) return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

    QString Output() {
        out_ += QString::fromUtf8(process_.readAllStandardOutput());
        return out_;
    }
    QString Errors() { return QString::fromUtf8(process_.readAllStandardError()); }

private:
    QProcess process_;
    QString out_;
};

TEST(HostProgram, TheAppGetsTheArgumentsAsGivenAndQtActsOnNone) {
    const QStringList arguments = {QStringLiteral("-reverse"), QStringLiteral("-style"),
                                   QStringLiteral("fusion"),   QStringLiteral("-session"),
                                   QStringLiteral("s1"),       QStringLiteral("/tmp/Gemi ğüş.quenmoor"),
                                   QStringLiteral("--report")};
    HostProgram program(arguments);
    ASSERT_TRUE(program.WaitForLine(QStringLiteral("layout: ltr")))
        << "-reverse must not turn the window right to left\n"
        << program.Output().toStdString() << program.Errors().toStdString();
    QStringList expected;
    for (const QString& argument : arguments) expected << QStringLiteral("argument: ") + argument;
    QStringList received;
    for (const QString& line : program.Output().split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("argument: "))) received << line;
    EXPECT_EQ(received, expected);
}

TEST(HostProgram, KeysReachTheAppWithoutAClick) {
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    ASSERT_FALSE(xdotool.isEmpty()) << "xdotool is needed to type into the window (scripts/install-deps.sh)";
    HostProgram program({QStringLiteral("--report")});
    // Typed as soon as the window is on the screen, again until the app has seen the key; nothing ever
    // clicks into the window.
    QProcess search;
    search.start(xdotool,
                 {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), QStringLiteral("^Quenmoor$")});
    ASSERT_TRUE(search.waitForFinished(20000));
    ASSERT_EQ(search.exitCode(), 0) << program.Errors().toStdString();
    bool seen = false;
    for (int attempt = 0; attempt < 40 && !seen; ++attempt) {
        QProcess::execute(xdotool, {QStringLiteral("key"), QStringLiteral("q")});
        seen = program.WaitForLine(QStringLiteral("key: q"), 250);
    }
    EXPECT_TRUE(seen) << program.Output().toStdString() << program.Errors().toStdString();
    EXPECT_TRUE(program.HasLine(QStringLiteral("focus-in")));
}

TEST(HostProgram, AnAppThatCannotStartEndsTheProgramWithExitCode1) {
    for (const char* option : {"--throw", "--no-root"}) {
        SCOPED_TRACE(option);
        HostProgram program({QString::fromLatin1(option)});
        EXPECT_EQ(program.WaitForExit(), 1);
        const QString errors = program.Errors();
        EXPECT_TRUE(errors.contains(QStringLiteral("the app failed to start"))) << errors.toStdString();
    }
}

TEST(HostProgram, WithoutADisplayTheProgramSaysSoAndExits1) {
    struct Row {
        const char* name;
        QStringList env_changes;
        const char* message;
    };
    const std::vector<Row> rows = {
        {"DISPLAY not set",
         {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY")},
         "quorvanel_client: cannot start: no X display (DISPLAY is not set)"},
        {"a display nobody serves",
         {QStringLiteral("DISPLAY=:1999")},
         "quorvanel_client: cannot start: the X display :1999 could not be opened"},
        {"X11 asked for by name",
         {QStringLiteral("DISPLAY"), QStringLiteral("QT_QPA_PLATFORM=xcb")},
         "quorvanel_client: cannot start: no X display (DISPLAY is not set)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HostProgram program({}, row.env_changes);
        EXPECT_EQ(program.WaitForExit(), 1) << "an orderly exit, not an abort";
        EXPECT_TRUE(program.Errors().contains(QString::fromUtf8(row.message)));
    }
}

}  // namespace
