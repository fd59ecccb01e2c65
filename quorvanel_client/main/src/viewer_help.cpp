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

void ViewerScreen::addHelpButtons() {
    QLayout* row = findChild<QWidget*>(QStringLiteral("viewer-buttons"))->layout();
    const QColor colour = palette().color(QPalette::ButtonText);
    const auto makeButton = [&](const char* name, const char* icon) {
        auto* button = new QToolButton;
        button->setObjectName(QLatin1String(name));
        button->setIconSize(QSize(20, 20));
        button->setIcon(fontIcon(QLatin1String(icon), colour, 20));
        row->addWidget(button);
        return button;
    };
    guideButton_ = makeButton("guide-open", "help_outline");
    aboutButton_ = makeButton("about-open", "info_outline");
    connect(guideButton_, &QToolButton::clicked, this, [this] { detail::runDetached(state_->openGuide()); });
    connect(aboutButton_, &QToolButton::clicked, this, [this] { detail::runDetached(showAbout()); });
}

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
