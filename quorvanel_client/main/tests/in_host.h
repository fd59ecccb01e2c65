#pragma once

// What the tests that run the real program in this process share: the staged data folder, a wait
// that keeps the event loop running, and the viewer's status line.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>

namespace qv::test {

// The staged program's data folder (the app, its assets and the sample).
inline const std::filesystem::path kStageData = QV_STAGE_DATA_DIR;

// Runs the event loop until `done` holds or `milliseconds` have passed; whether `done` holds.
inline bool runUntil(const std::function<bool()>& done, int milliseconds = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The viewer's status line (loading, error, or the model with its object count), empty without one.
inline QString statusLine(const QWidget& window) {
    const auto* label = window.findChild<QLabel*>(QStringLiteral("viewer-status"));
    return label ? label->text() : QString();
}

}  // namespace qv::test
