#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

namespace qv {

// A newer version that the update server offers.
struct UpdateInfo {
    QString version;
    QString notes;
};

// Wraps the whole app and lays the update card over it while an update is offered. The updater is
// not built yet, so this host has none: it only shows its child (an empty box without one) and never
// checks for updates. UI thread.
class UpdateHost : public QWidget {
    Q_OBJECT
public:
    explicit UpdateHost(std::unique_ptr<QWidget> child, QWidget* parent = nullptr);

    // The nearest update host above `widget` (or the widget itself), or null.
    static UpdateHost* maybeOf(const QWidget* widget);

    // Whether the host was given an updater (and so can check now).
    virtual bool hasUpdater() const { return false; }

    // Checks for a newer version at once: the offered update, or none when there is no newer
    // version (always none without an updater). With `offerAgain` the offer is shown again even for
    // a version offered before. Errors of the check propagate.
    virtual QCoro::Task<std::optional<UpdateInfo>> checkNow(bool offerAgain);
};

}  // namespace qv
