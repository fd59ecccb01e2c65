// The viewer's single-key shortcuts and the camera and grid switches they share with the view menu.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include "detached_task.h"
#include "main/viewer_screen_state.h"

namespace qv {

bool ViewerScreenState::editableFieldHasFocus() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    if (auto* line = qobject_cast<QLineEdit*>(focus)) return !line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(focus)) return !text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) return !plain->isReadOnly();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus)) return !spin->isReadOnly();
    return false;
}

bool ViewerScreenState::onKey(const QKeyEvent& event) {
    // Key repeats and releases do nothing: holding F frames once.
    if (!alive() || event.type() != QEvent::KeyPress || event.isAutoRepeat()) return false;
    // Typing in a text field never triggers a shortcut.
    if (editableFieldHasFocus()) return false;
    // The operations run on their own; the handler answers at once. Modifiers are not examined
    // (Ctrl+A shows all like A), except that keypad digits are not view keys.
    switch (event.key()) {
        case Qt::Key_F1:
            detail::runDetached(openGuide());
            return true;
        case Qt::Key_F:
            if (!selectedObject_) {
                if (controller_) detail::runDetached(controller_->frameAll());
            } else {
                detail::runDetached(zoomToSelected());
            }
            return true;
        case Qt::Key_Escape:
            detail::runDetached(clearSelection());
            return true;
        case Qt::Key_H:
            if (!selectedObject_) return false;
            detail::runDetached(hideSelected());
            return true;
        case Qt::Key_I:
            if (!selectedObject_) return false;
            detail::runDetached(isolateSelected());
            return true;
        case Qt::Key_A:
            detail::runDetached(showAllObjects());
            return true;
        case Qt::Key_G:
            detail::runDetached(setGridVisible(!gridVisible_));
            return true;
        case Qt::Key_P:
            detail::runDetached(setParallelView(!parallel_));
            return true;
        default:
            break;
    }
    if (const auto view = standardViewOfKey(event.key(), event.modifiers())) {
        detail::runDetached(setStandardView(*view));
        return true;
    }
    return false;
}

QCoro::Task<> ViewerScreenState::setStandardView(StandardView view) {
    if (!alive() || !controller_) co_return;
    // The views are given for a bow along +X; a model whose bow lies elsewhere turns them with it.
    // The sum is not normalised (stern with the bow along −X sends 2π).
    const std::optional<BowAxis> bow = activeModel_ ? orientationOf(*activeModel_).bow() : std::nullopt;
    const StandardViewInfo& info = standardViewInfo(view);
    co_await controller_->setView(info.yaw + angle(bow.value_or(BowAxis::plusX)), info.pitch);
}

QCoro::Task<> ViewerScreenState::setParallelView(bool on) {
    if (!alive() || on == parallel_) co_return;
    parallel_ = on;
    emit changed();
    if (controller_) co_await controller_->setParallel(on);
}

QCoro::Task<> ViewerScreenState::setGridVisible(bool on) {
    if (!alive() || on == gridVisible_) co_return;
    gridVisible_ = on;
    emit changed();
    co_await syncGrid();
}

}  // namespace qv
