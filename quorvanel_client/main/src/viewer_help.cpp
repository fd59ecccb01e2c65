// The viewer screen's help: the guide (opened by itself on a first start, and by its button) and the
// about box.
#include <icons/font_icon.h>
#include <l10n/app_locale.h>

#include <QLayout>
#include <QPointer>
#include <QToolButton>

#include "detached_task.h"
#include "main/about_box.h"
#include "main/viewer_screen.h"

namespace qv {

QCoro::Task<> ViewerScreen::showAbout() {
    co_await qv::showAbout(this, state_->controller(), state_->services().showMessage);
}

void ViewerScreen::openGuideAfterFirstFrame() {
    if (AppLocale::instance().guideSeen()) return;
    // Queued behind the paint of the first frame, which showing the screen has already asked for.
    QPointer<ViewerScreen> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self || self->state_->disposed() || AppLocale::instance().guideSeen()) return;
            detail::runDetached(self->state_->openGuide());
        },
        Qt::QueuedConnection);
}

}  // namespace qv
