#pragma once

// What the viewer screen's widget tests share: a small generated ship, screen services over a
// scripted viewport channel, and a wait that keeps the event loop running.

#include <shipgen/ship_model.h>
#include <viewport/quorvanel_viewport.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "fake_viewport_channel.h"
#include "main/viewer_services.h"

namespace qv::testing {

// Writes a generated ship of about `objects` parts with little detail into `folder`; gives `folder`.
inline QString writeSmallShip(const QString& folder, std::uint64_t objects,
                              kv::shipgen::ShipOptions options = {}) {
    options.target_objects = objects;
    options.detail = 1;
    kv::shipgen::writeShipPackage(folder.toStdString(), options);
    return folder;
}

// Services of a screen whose controllers talk to `channel` and whose sample is the package in
// `sample`; the frame statistics practically never come.
inline ViewerServices screenServices(std::shared_ptr<FakeViewportChannel> channel, QString sample) {
    ViewerServices services;
    services.makeController = [channel](int w, int h) {
        return QuorVanelViewportController::create(channel, w, h);
    };
    services.extractSample = [sample]() -> QCoro::Task<QString> {
        QString folder = sample;
        co_return folder;
    };
    services.statsInterval = std::chrono::hours(1);
    return services;
}

// Processes events until `done` holds or `milliseconds` have passed; whether `done` holds.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

}  // namespace qv::testing
