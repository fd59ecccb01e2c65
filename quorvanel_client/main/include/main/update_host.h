#pragma once

#include <QWidget>
#include <memory>

namespace qv {

// Wraps the whole app and lays the update card over it while an update is offered. The updater is
// not built yet, so this host has none: it only shows its child (an empty box without one) and never
// checks for updates. UI thread.
class UpdateHost : public QWidget {
    Q_OBJECT
public:
    explicit UpdateHost(std::unique_ptr<QWidget> child, QWidget* parent = nullptr);
};

}  // namespace qv
