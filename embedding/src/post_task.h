#pragma once

#include <QMetaObject>
#include <QObject>
#include <functional>

namespace embedding::detail {

// Runs task at a later turn of the event loop of context's thread. The task is dropped when context
// is destroyed first. Any thread may call this.
inline void PostTask(QObject* context, std::function<void()> task) {
    QMetaObject::invokeMethod(context, std::move(task), Qt::QueuedConnection);
}

}  // namespace embedding::detail
