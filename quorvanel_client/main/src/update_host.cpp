#include "main/update_host.h"

#include <QVBoxLayout>

namespace qv {

UpdateHost::UpdateHost(std::unique_ptr<QWidget> child, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child ? child.release() : new QWidget());
}

}  // namespace qv
