#pragma once

// What the tests that run the real program in this process share: the staged data folder, the model
// library's folder, a wait that keeps the event loop running, finding a shown widget by its key, the
// viewer's status line, and waiting for and comparing the viewport's pictures.

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>

namespace qv::test {

// The staged program's data folder (the app, its assets and the sample).
inline const std::filesystem::path kStageData = QV_STAGE_DATA_DIR;

// The model library of the program's support folder in the test's private data home.
inline QString libraryFolder() {
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quenmoor/Quenmoor/models");
}

// The shown widget with the key `key` (a shown window of its own, or a shown child of one), or null.
template <typename T = QWidget>
T* findShown(const QString& key) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        if (top->objectName() == key) {
            if (auto* found = qobject_cast<T*>(top)) return found;
        }
        if (auto* found = top->findChild<T*>(key); found && found->isVisible()) return found;
    }
    return nullptr;
}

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

// The viewport's picture once `done` holds for it (at most 30 s) and it has then stayed the same for
// two seconds: frames come slowly from the software renderer (slower still on a busy machine) and
// camera moves are animated.
inline QImage waitFor(QWidget& viewport, const std::function<bool(const QImage&)>& done) {
    QImage last = viewport.grab().toImage();
    QElapsedTimer timer;
    timer.start();
    QElapsedTimer stable;
    stable.start();
    while (timer.elapsed() < 30000 && !(done(last) && stable.elapsed() >= 2000)) {
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QImage now = viewport.grab().toImage();
        if (now != last) stable.restart();
        last = std::move(now);
    }
    return last;
}

// The share of pixels that differ between two pictures of one size.
inline double changedShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 changed = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) changed += p[col] != q[col];
    }
    return double(changed) / (double(x.width()) * x.height());
}

}  // namespace qv::test
