// The program itself, started as a user starts it, on the embedding layer's stand-in app: a copy of
// quorvanel_client sits beside a data folder holding that app, which reports on standard output what
// reached it (arguments, layout direction, keyboard focus and keys). Runs under Xvfb.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

namespace {

// The fake portal below answers on this process's event loop.
class CoreApplicationEnvironment : public ::testing::Environment {
public:
    // QCoreApplication keeps references to argc and argv for its whole life, so both are static.
    void SetUp() override {
        static int argc = 1;
        static char name[] = "host_program_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    // The application is destroyed in TearDown, after every test has run.
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QCoreApplication> app_;
};
// Registered during static initialisation so the environment exists before the tests run; gtest
// takes ownership of it.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new CoreApplicationEnvironment);

template <typename Pred>
bool RunUntil(Pred done, int milliseconds = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return done();
}

// Paths given as macros at build time: the program copy to run and the folder its libraries load
// from.
const QString kProgram = QStringLiteral(HOST_STAND_IN_PROGRAM);
const QString kLibraries = QStringLiteral(HOST_STAGE_DIR);

class HostProgram {
public:
    // env_changes: "NAME=value" sets, "NAME" alone removes.
    explicit HostProgram(const QStringList& arguments, const QStringList& env_changes = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LD_LIBRARY_PATH points at the staged libraries, and software GL lets the program draw
        // without a GPU.
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), kLibraries);
        env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        // QT_QPA_PLATFORM is removed so the program chooses its platform itself; a test can set it
        // again through env_changes.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        for (const QString& change : env_changes) {
            // Split at the first '=', so a value may itself contain '='.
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
        // A program still running at the end is killed and waited for, so no test leaves its
        // process behind.
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Waits for a whole line on standard output (the event loop keeps running meanwhile).
    bool WaitForLine(const QString& line, int milliseconds = 20000) {
        // Stops early once the process has ended, then checks again so output written just before
        // exit still counts.
        return RunUntil([&] { return HasLine(line) || process_.state() == QProcess::NotRunning; },
                        milliseconds) &&
               HasLine(line);
    }

    bool HasLine(const QString& line) {
        // Output is read into out_ as it arrives, so every line printed so far stays searchable
        // across calls.
        out_ += QString::fromUtf8(process_.readAllStandardOutput());
        return out_.split(QLatin1Char('\n')).contains(line);
    }

    // The exit code once the program ended by itself, or -1 when it was still running or crashed.
    int WaitForExit(int milliseconds = 20000) {
        if (!process_.waitForFinished(milliseconds)) return -1;
        // A crash gives -1, so a test expecting exit code 1 fails instead of reading a meaningless
        // code.
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

    QString Output() {
        out_ += QString::fromUtf8(process_.readAllStandardOutput());
        return out_;
    }
    // Standard error is read fresh and not kept, so a second call sees only what came after the
    // first.
    QString Errors() { return QString::fromUtf8(process_.readAllStandardError()); }

private:
    QProcess process_;
    QString out_;
};

TEST(HostProgram, TheAppGetsTheArgumentsAsGivenAndQtActsOnNone) {
    // Options Qt would act on (-reverse, -style, -session) mixed with a non-ASCII file name and
    // --report; the app must receive all seven, in order.
    const QStringList arguments = {QStringLiteral("-reverse"), QStringLiteral("-style"),
                                   QStringLiteral("fusion"),   QStringLiteral("-session"),
                                   QStringLiteral("s1"),       QStringLiteral("/tmp/Gemi ğüş.quenmoor"),
                                   QStringLiteral("--report")};
    HostProgram program(arguments);
    ASSERT_TRUE(program.WaitForLine(QStringLiteral("layout: ltr")))
        << "-reverse must not turn the window right to left\n"
        << program.Output().toStdString() << program.Errors().toStdString();
    QStringList expected;
    // The expected lines are the arguments in the given order, each with the "argument: " prefix.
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
    // --sync makes xdotool wait until a visible window titled exactly Quenmoor exists, so this
    // wait covers the program's start.
    search.start(xdotool,
                 {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), QStringLiteral("^Quenmoor$")});
    ASSERT_TRUE(search.waitForFinished(20000));
    ASSERT_EQ(search.exitCode(), 0) << program.Errors().toStdString();
    bool seen = false;
    // Up to 40 tries of 250 ms, about ten seconds: the key is pressed again until the app reports
    // it, since an early press may come before the app holds focus.
    for (int attempt = 0; attempt < 40 && !seen; ++attempt) {
        QProcess::execute(xdotool, {QStringLiteral("key"), QStringLiteral("q")});
        seen = program.WaitForLine(QStringLiteral("key: q"), 250);
    }
    EXPECT_TRUE(seen) << program.Output().toStdString() << program.Errors().toStdString();
    // The focus-in line shows the app was given focus even though nothing clicked into the window.
    EXPECT_TRUE(program.HasLine(QStringLiteral("focus-in")));
}

TEST(HostProgram, AnAppThatCannotStartEndsTheProgramWithExitCode1) {
    // Both options make the app fail to start; each must end the program the same way.
    for (const char* option : {"--throw", "--no-root"}) {
        SCOPED_TRACE(option);
        HostProgram program({QString::fromLatin1(option)});
        // WaitForExit gives -1 for a crash or a timeout, so 1 here means the program exited by
        // itself with that code.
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
    // Removing DISPLAY and WAYLAND_DISPLAY leaves no display at all; :1999 is a display no server
    // answers on; the third row asks for xcb by name without DISPLAY and must give the same
    // message as the first.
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

// A private session bus: its own dbus-daemon, ended with the object.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        // --print-address makes the daemon write its address as the first line of its output;
        // --nofork keeps it a child the QProcess can kill.
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address")});
        // address_ stays empty when the daemon does not start or print within five seconds; the
        // test checks for that.
        if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateSessionBus() {
        // The named connection is dropped before the daemon behind it is killed.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    const QString& address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

// The settings portal as a desktop serves it: Read of the appearance colour scheme, and the
// SettingChanged signal sent on demand.
class FakeSettingsPortal : public QDBusVirtualObject {
public:
    explicit FakeSettingsPortal(const QString& address)
        : bus_(QDBusConnection::connectToBus(address, QStringLiteral("fake-portal"))) {
        // registered_ is true only when the connection, the object at the portal path and the
        // portal's service name all succeed.
        registered_ = bus_.isConnected() &&
                      bus_.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), this) &&
                      bus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    ~FakeSettingsPortal() override {
        bus_.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    }
    bool registered() const { return registered_; }

    // The value Read answers, sent as a D-Bus uint32; the test sets it before the program starts.
    uint color_scheme = 0;

    void Change(const QString& name_space, const QString& key, const QVariant& value) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        // The value goes inside a D-Bus variant, the form in which the SettingChanged signal
        // carries it.
        signal << name_space << key << QVariant::fromValue(QDBusVariant(value));
        bus_.send(signal);
    }

    // No introspection data is offered; calls are served only through handleMessage.
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false leaves any other interface or member unhandled by this object.
        if (message.interface() != QStringLiteral("org.freedesktop.portal.Settings") ||
            message.member() != QStringLiteral("Read"))
            return false;
        const QVariantList args = message.arguments();
        // Only the appearance color-scheme is known; any other namespace or key gets a NotFound
        // error.
        if (args.size() == 2 && args[0] == QStringLiteral("org.freedesktop.appearance") &&
            args[1] == QStringLiteral("color-scheme")) {
            // Read answers a variant that holds the value in a variant.
            const QVariant inner = QVariant::fromValue(QDBusVariant(QVariant::fromValue(color_scheme)));
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        } else {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("no such setting")));
        }
        return true;
    }

private:
    QDBusConnection bus_;
    bool registered_ = false;
};

// The window's _GTK_THEME_VARIANT, "" when the property is absent.
QString ThemeVariant(xcb_connection_t* x, uint32_t window) {
    const char name[] = "_GTK_THEME_VARIANT";
    // Asks for up to 64 32-bit units of the property, of any type; an absent property gives a
    // zero-length value, hence "".
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, sizeof name - 1, name), nullptr);
    // "?" marks a failed request; it never equals an expected value, so the waiting loop keeps
    // retrying.
    if (!atom) return QStringLiteral("?");
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        x, xcb_get_property(x, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
    free(atom);
    if (!reply) return QStringLiteral("?");
    const QString value = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                            xcb_get_property_value_length(reply));
    free(reply);
    return value;
}

TEST(HostProgram, TheTitleBarFollowsTheDesktopsThemeWhileRunning) {
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    ASSERT_FALSE(xdotool.isEmpty()) << "xdotool is needed to find the window (scripts/install-deps.sh)";
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    FakeSettingsPortal portal(bus.address());
    ASSERT_TRUE(portal.registered());
    // Set before the program starts, so the program's first Read answers dark.
    portal.color_scheme = 1;  // the desktop is dark when the program starts

    // GNOME's settings from memory and an empty GTK settings folder: light, unless the portal says.
    QTemporaryDir config;
    // GTK_THEME is removed because the program lets it override every other fact; with it gone,
    // only the portal and the GNOME settings decide.
    HostProgram program(
        {}, {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + bus.address(),
             QStringLiteral("GSETTINGS_BACKEND=memory"), QStringLiteral("XDG_CONFIG_HOME=") + config.path(),
             QStringLiteral("GTK_THEME")});
    QProcess search;
    search.start(xdotool,
                 {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), QStringLiteral("^Quenmoor$")});
    // Waited on through RunUntil so the fake portal keeps answering on this event loop while
    // xdotool waits for the window.
    ASSERT_TRUE(RunUntil([&] { return search.state() == QProcess::NotRunning; }));
    // xdotool prints the window id in decimal; toUInt gives 0 when nothing usable was printed.
    const uint32_t window = QString::fromUtf8(search.readAllStandardOutput()).trimmed().toUInt();
    ASSERT_NE(window, 0u) << program.Errors().toStdString();

    // A null display name connects to $DISPLAY, the same X server the program uses.
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(x), 0);
    struct Step {
        const char* name;
        QString name_space, key;
        QVariant value;
        const char* variant;
    };
    const QString appearance = QStringLiteral("org.freedesktop.appearance");
    const QString gnome = QStringLiteral("org.gnome.desktop.interface");
    const QString scheme = QStringLiteral("color-scheme");
    // Each step sends one SettingChanged signal and waits for the title bar property; the first
    // step sends nothing and checks the state at start. Once the portal says 0, GNOME's
    // color-scheme and gtk-theme decide, as in PrefersDark.
    const std::vector<Step> steps = {
        {"dark at start, as the portal read", {}, {}, {}, "dark"},
        {"switched to light", appearance, scheme, QVariant::fromValue(uint(2)), ""},
        {"switched to dark", appearance, scheme, QVariant::fromValue(uint(1)), "dark"},
        {"no preference: GNOME's light settings decide", appearance, scheme, QVariant::fromValue(uint(0)),
         ""},
        {"GNOME prefers dark", gnome, scheme, QStringLiteral("prefer-dark"), "dark"},
        {"GNOME back to default", gnome, scheme, QStringLiteral("default"), ""},
        {"a dark GTK theme", gnome, QStringLiteral("gtk-theme"), QStringLiteral("Adwaita-dark"), "dark"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Only steps with a namespace send a signal.
        if (!step.name_space.isEmpty()) portal.Change(step.name_space, step.key, step.value);
        const QString expected = QString::fromLatin1(step.variant);
        // Each step gets up to ten seconds for the property to change.
        EXPECT_TRUE(RunUntil([&] { return ThemeVariant(x, window) == expected; }, 10000))
            << program.Errors().toStdString() << "the title bar says '"
            << ThemeVariant(x, window).toStdString() << "'";
    }
    xcb_disconnect(x);
}

}  // namespace
