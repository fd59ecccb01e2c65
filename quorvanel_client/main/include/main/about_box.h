#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <chrono>
#include <functional>

class QWidget;

namespace qv {

class QuorVanelViewportController;

// Puts a short message (already translated) in the screen's snack bar for a while.
using ShowMessage = std::function<void(const QString& text, std::chrono::milliseconds duration)>;

// The about box ("about-dialog"), modal over `context`: the program's name and version, what it
// does, the viewport's rendering backend once `controller` exists, the update check (only when an
// update host with an updater lies above `context`), the licence page and "Kapat". Registers the
// native licence notices (once per process). Completes when the box closes. A failed update check
// is logged and changes nothing on screen. UI thread.
QCoro::Task<> showAbout(QWidget* context, QuorVanelViewportController* controller, ShowMessage showMessage);

// The page of licence notices ("license-page"), modal over `parent`: every entry of the licence
// registry with its name and its notice, line breaks kept. Completes when it closes.
QCoro::Task<> showLicensePage(QWidget* parent);

}  // namespace qv
