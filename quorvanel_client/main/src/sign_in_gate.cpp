/*
 * Wraps an optional child in a margin-free layout, taking it over as a Qt child, and keeps the
 * version string.
 */
#include "main/sign_in_gate.h"

#include <QVBoxLayout>

namespace qv {

SignInGate::SignInGate(std::unique_ptr<QWidget> child, QString version, QWidget* parent)
    : QWidget(parent), version_(std::move(version)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) layout->addWidget(child.release());
}

}  // namespace qv
