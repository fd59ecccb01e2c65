#include <gtest/gtest.h>

#include "system_theme.h"

namespace quorvanel_host {
namespace {

TEST(SystemTheme, DarkPreferenceFromTheDesktopsSettings) {
    struct Row {
        const char* name;
        DesktopThemeFacts facts;
        bool dark;
    };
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
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PrefersDark(row.facts), row.dark);
    }
}

}  // namespace
}  // namespace quorvanel_host
