#pragma once

#include <string>

namespace quorvanel_host {

// Why the main window cannot be opened on this desktop, or an empty text when it can: Qt's X11
// platform needs a display it can connect to, and without one it aborts inside QApplication. A
// platform other than X11 chosen through QT_QPA_PLATFORM (or a Wayland session without an X display)
// is left to Qt. Opens and closes a short X connection; call before the QApplication exists.
std::string DisplayProblem();

}  // namespace quorvanel_host
