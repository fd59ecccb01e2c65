#pragma once

#include <string>

class QWidget;

namespace quorvanel_host {

// What the desktop says about a dark preference, gathered by DesktopThemeFacts.
struct DesktopThemeFacts {
    std::string gtk_theme_environment;  // $GTK_THEME, e.g. "Adwaita:dark"
    std::string color_scheme;           // GNOME's color-scheme setting, e.g. "'prefer-dark'"
    std::string gtk_theme_name;         // GNOME's gtk-theme setting, e.g. "'Adwaita-dark'"
    std::string prefer_dark_setting;    // gtk-application-prefer-dark-theme from GTK's settings.ini
    // The XDG settings portal's org.freedesktop.appearance color-scheme: 0 no preference, 1 dark,
    // 2 light; -1 when no portal said.
    int portal_color_scheme = -1;
};

// Reads the facts from the environment, GNOME's settings (through gsettings, when installed) and
// GTK's settings file. Runs a short child process; UI thread.
DesktopThemeFacts ReadDesktopThemeFacts();

// True when the facts ask for dark windows. $GTK_THEME overrides everything; then the portal's
// preference; without one, GNOME's color-scheme, the GTK theme's name and GTK's settings file.
bool PrefersDark(const DesktopThemeFacts& facts);

// Gives the window a dark title bar (or takes it away). On X11 this sets the window property
// _GTK_THEME_VARIANT to "dark" (or removes it), which the window manager reads for the frame it draws;
// other window systems keep their default. Only the title bar changes: the app's own theme is its own.
void SetDarkTitleBar(QWidget* window, bool dark);

}  // namespace quorvanel_host
