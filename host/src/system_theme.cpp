/*
 * Collects dark-mode hints from the desktop, turns them into one yes or no, and marks an X11
 * window so the frame the window manager draws can follow. ReadDesktopThemeFacts fills
 * DesktopThemeFacts from $GTK_THEME, two gsettings keys and GTK's settings.ini, leaving
 * portal_color_scheme at -1 for a caller to set. PrefersDark only reads that struct, so it works
 * the same on facts from any source. SetDarkTitleBar does its work only when built with XCB
 * support, and otherwise does nothing.
 */
#include "system_theme.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>
#include <cctype>
#include <cstdlib>
#include <cstring>

#if defined(QV_HOST_HAVE_XCB)
#include <xcb/xcb.h>
#endif

namespace quorvanel_host {
namespace {

// Lowercases byte by byte; the cast to unsigned char keeps std::tolower defined for bytes above
// 127, which UTF-8 text can hold.
std::string Lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// gsettings prints a quoted value; an absent tool, schema or key gives an empty string.
std::string GSetting(const QString& key) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (tool.isEmpty()) return {};
    QProcess process;
    process.start(tool, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"), key});
    // A desktop without a settings daemon answers at once; never let it hold the window for long.
    if (!process.waitForFinished(500) || process.exitCode() != 0) {
        // A child still running after the timeout is killed and briefly waited for, so the
        // QProcess is not destroyed with it still running.
        process.kill();
        process.waitForFinished(100);
        return {};
    }
    // Only surrounding whitespace is trimmed; the quotes stay for PrefersDark to deal with, e.g.
    // 'Adwaita-dark'.
    return process.readAllStandardOutput().trimmed().toStdString();
}

#if defined(QV_HOST_HAVE_XCB)
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    // only_if_exists is 0, so the server creates the atom if it has none yet; a failed request
    // gives XCB_ATOM_NONE.
    xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply) return XCB_ATOM_NONE;
    xcb_atom_t atom = reply->atom;
    // xcb replies are allocated with malloc and belong to the caller.
    free(reply);
    return atom;
}
#endif

}  // namespace

DesktopThemeFacts ReadDesktopThemeFacts() {
    DesktopThemeFacts facts;
    if (const char* env = std::getenv("GTK_THEME")) facts.gtk_theme_environment = env;
    facts.color_scheme = GSetting(QStringLiteral("color-scheme"));
    facts.gtk_theme_name = GSetting(QStringLiteral("gtk-theme"));
    // The writable config location is $XDG_CONFIG_HOME or ~/.config, so only the user's own GTK
    // settings file is read.
    const QString ini = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                        QStringLiteral("/gtk-3.0/settings.ini");
    if (QFileInfo::exists(ini)) {
        QSettings settings(ini, QSettings::IniFormat);
        // A missing key gives an empty string, which PrefersDark treats as no preference.
        facts.prefer_dark_setting =
            settings.value(QStringLiteral("Settings/gtk-application-prefer-dark-theme"))
                .toString()
                .toStdString();
    }
    return facts;
}

bool PrefersDark(const DesktopThemeFacts& facts) {
    const std::string env = Lower(facts.gtk_theme_environment);
    // Compared on the lowercased value, so "Adwaita:Dark" counts, while "dark" anywhere other than
    // the end does not.
    if (env.ends_with(":dark") || env.ends_with("-dark")) return true;
    // Portal value 0 (no preference) or -1 (no portal) falls through to the GNOME and GTK facts.
    if (facts.portal_color_scheme == 1) return true;
    if (facts.portal_color_scheme == 2) return false;
    const std::string scheme = Lower(facts.color_scheme);
    // A substring search, because the value from gsettings still carries its quotes:
    // "'prefer-dark'" matches.
    if (scheme.find("prefer-dark") != std::string::npos) return true;
    if (scheme.find("prefer-light") != std::string::npos) return false;
    std::string theme = Lower(facts.gtk_theme_name);
    // One leading and one trailing quote are dropped, e.g. "'adwaita-dark'" becomes
    // "adwaita-dark".
    if (!theme.empty() && (theme.front() == '\'' || theme.front() == '"')) theme = theme.substr(1);
    if (!theme.empty() && (theme.back() == '\'' || theme.back() == '"')) theme.pop_back();
    if (theme.ends_with("-dark") || theme.ends_with(":dark")) return true;
    const std::string setting = Lower(facts.prefer_dark_setting);
    // Anything unset or unrecognised ends here as light.
    return setting == "1" || setting == "true";
}

void SetDarkTitleBar(QWidget* window, bool dark) {
#if defined(QV_HOST_HAVE_XCB)
    // nativeInterface gives null when Qt runs on another platform plugin, so such windows keep
    // their default frame.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window) return;
    xcb_connection_t* connection = x11->connection();
    if (!connection) return;
    // winId creates the native window if it has none yet, so the property has a window to go on.
    const auto x_window = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t variant = Atom(connection, "_GTK_THEME_VARIANT");
    const xcb_atom_t utf8 = Atom(connection, "UTF8_STRING");
    if (variant == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) return;
    if (dark) {
        static const char kDark[] = "dark";
        // Format 8 with length sizeof kDark - 1 writes the four characters without the terminating
        // zero.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, x_window, variant, utf8, 8, sizeof kDark - 1,
                            kDark);
    } else {
        xcb_delete_property(connection, x_window, variant);
    }
    // Flushes so the change reaches the server now rather than with some later request.
    xcb_flush(connection);
#else
    (void)window;
    (void)dark;
#endif
}

}  // namespace quorvanel_host
