#include "display_check.h"

#include <cstdlib>
#include <string_view>

#if defined(QV_HOST_HAVE_XCB)
#include <xcb/xcb.h>
#endif

namespace quorvanel_host {
namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

std::string DisplayProblem() {
    // QT_QPA_PLATFORM may name several platforms tried in turn ("wayland;xcb"); only a choice that
    // starts with X11 is ours to check.
    const std::string platform = Environment("QT_QPA_PLATFORM");
    if (!platform.empty() && !std::string_view(platform).starts_with("xcb")) return {};
    const std::string display = Environment("DISPLAY");
    if (display.empty()) {
        if (platform.empty() && Environment("XDG_SESSION_TYPE") == "wayland" &&
            !Environment("WAYLAND_DISPLAY").empty())
            return {};
        return "no X display (DISPLAY is not set)";
    }
#if defined(QV_HOST_HAVE_XCB)
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed) return "the X display " + display + " could not be opened";
#endif
    return {};
}

}  // namespace quorvanel_host
