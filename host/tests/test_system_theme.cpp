/*
 * Checks PrefersDark on a table of desktop facts, each row naming the expected dark or light
 * answer.
 */
#include <gtest/gtest.h>

#include "system_theme.h"

namespace quorvanel_host {
namespace {

TEST(SystemTheme, DarkPreferenceFromTheDesktopsSettings) {
    struct Row {
        const char* name;
        // Fields by position as the rows use them: GTK_THEME, GNOME color scheme, GNOME theme
        // name, GTK settings file, then portal preference.
        DesktopThemeFacts facts;
        bool dark;
    };
    // Rows fix precedence: GTK_THEME beats the portal; portal 1 (dark) or 2 (light) beats GNOME
    // and the GTK file; portal 0 defers; GNOME 'default' falls back to the theme name.
    const std::vector<Row> rows = {
        {"nothing known", {}, false},
        {"GNOME prefers dark", {"", "'prefer-dark'", "'Adwaita'", ""}, true},
        {"GNOME prefers light over a dark theme name", {"", "'prefer-light'", "'Adwaita-dark'", ""}, false},
        {"GNOME default with a dark theme name", {"", "'default'", "'Adwaita-dark'", ""}, true},
        {"GNOME default with a light theme", {"", "'default'", "'Adwaita'", ""}, false},
        {"GTK_THEME variant", {"Adwaita:dark", "", "", ""}, true},
        {"GTK_THEME dark theme", {"Arc-Dark", "", "", ""}, true},
        {"GTK settings file", {"", "", "", "1"}, true},
        {"GTK settings file says no", {"", "", "", "false"}, false},
        {"portal prefers dark over GNOME's light", {"", "'prefer-light'", "'Adwaita'", "", 1}, true},
        {"portal prefers light over dark GTK settings", {"", "", "'Adwaita-dark'", "1", 2}, false},
        {"portal without a preference leaves it to GNOME", {"", "'prefer-dark'", "", "", 0}, true},
        {"portal without a preference, all light", {"", "'default'", "'Adwaita'", "", 0}, false},
        {"GTK_THEME overrides the portal", {"Adwaita:dark", "", "", "", 2}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PrefersDark(row.facts), row.dark);
    }
}

}  // namespace
}  // namespace quorvanel_host
