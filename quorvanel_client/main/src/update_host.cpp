#include "main/update_host.h"

#include <QVBoxLayout>

namespace qv {

UpdateHost::UpdateHost(std::unique_ptr<QWidget> child, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child ? child.release() : new QWidget());
}

UpdateHost* UpdateHost::maybeOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* host = qobject_cast<const UpdateHost*>(w)) return const_cast<UpdateHost*>(host);
    return nullptr;
}

QCoro::Task<std::optional<UpdateInfo>> UpdateHost::checkNow(bool) {
    co_return std::nullopt;
}

}  // namespace qv
