#include "main/viewer_screen.h"

#include <l10n/tr.h>
#include <model_package/model_package.h>
#include <viewport/quorvanel_viewport.h>

#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "detached_task.h"
#include "main/app_theme.h"

namespace qv {

ViewerScreen::ViewerScreen(std::optional<QString> initialPath, ViewerServices services,
                           embedding::TextureRegistrar* textures, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("viewer-screen"));
    QuorVanelViewport::ControllerFactory factory = services.makeController;
    state_ = new ViewerScreenState(std::move(initialPath), std::move(services), this);

    QuorVanelViewport::Callbacks callbacks;
    QPointer<ViewerScreenState> state(state_);
    callbacks.onReady = [state](QuorVanelViewportController* controller) {
        if (!state) return;
        QCoro::Task<> ready = state->onReady(controller);
        detail::runDetached(std::move(ready));
    };
    callbacks.onError = [state](const QString& error) {
        if (state) state->onViewportError(error);
    };
    callbacks.onSelectionChanged = [state](std::int64_t picked) {
        if (state) state->onSelectionChanged(picked);
    };
    viewport_ = new QuorVanelViewport(std::move(factory), textures, callbacks);
    viewport_->setObjectName(QStringLiteral("viewport"));

    status_ = new QLabel();
    status_->setObjectName(QStringLiteral("viewer-status"));
    status_->setAttribute(Qt::WA_TransparentForMouseEvents);

    openButton_ = new QPushButton();
    openButton_->setObjectName(QStringLiteral("open-model"));
    openButton_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    connect(openButton_, &QPushButton::clicked, this, [this] {
        QCoro::Task<> open = state_->showOpenDialog();
        detail::runDetached(std::move(open));
    });

    // The viewport and the overlays share one cell, so the viewport fills the screen under them.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(viewport_, 0, 0);
    layout->addWidget(status_, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    auto* buttons = new QWidget;
    buttons->setObjectName(QStringLiteral("viewer-buttons"));
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addWidget(openButton_);
    layout->addWidget(buttons, 0, 0, Qt::AlignRight | Qt::AlignTop);
    layout->setAlignment(status_, Qt::AlignLeft | Qt::AlignTop);
    status_->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    status_->raise();
    buttons->raise();
    addHelpButtons();

    installShortcuts();
    connect(state_, &ViewerScreenState::changed, this, &ViewerScreen::refresh);
    refresh();
}

ViewerScreen::~ViewerScreen() {
    state_->dispose();
}

QString ViewerScreen::statusText(const ViewerScreenState& state) {
    // Each line is built whole in Turkish and translated as shown, so the templates match it.
    QStringList lines;
    if (state.loading()) lines << qv::tr("Model yükleniyor…");
    if (state.loadError()) lines << qv::tr(*state.loadError());
    if (state.statusMessage()) lines << qv::tr(*state.statusMessage());
    if (state.currentImport() && state.importName())
        lines << qv::tr(QStringLiteral("İçe aktarılıyor: ") + *state.importName());
    if (!state.loading() && !state.loadError()) {
        if (const auto& model = state.activeModel()) {
            const QString name = model->package()->fileName().isEmpty() ? QFileInfo(model->path()).fileName()
                                                                        : model->package()->fileName();
            QString line =
                qv::tr(QString::number(model->package()->objectCount()) + QStringLiteral(" nesne"));
            if (state.framesPerSecond()) line += QStringLiteral(" · %1 fps").arg(*state.framesPerSecond());
            lines << name + QStringLiteral(" · ") + line;
        } else if (state.openScene().isEmpty()) {
            lines << qv::tr("Açık model yok. Klasör simgesiyle bir model açın.");
        }
    }
    // One line each: an error text never breaks the overlay into a block.
    for (QString& line : lines) line = line.simplified();
    return lines.join(QLatin1Char('\n'));
}

void ViewerScreen::refresh() {
    status_->setText(statusText(*state_));
    status_->setVisible(!status_->text().isEmpty());
    // The card of the status line; its text takes the error colour while an open has failed.
    const AppTheme& theme = quorVanelTheme();
    const QColor text = state_->loadError() ? theme.colors.error : theme.colors.onSurface;
    status_->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: %3px;"
                       " padding: 6px 10px; margin: 12px; color: %4; }")
            .arg(theme.colors.card.name(QColor::HexArgb), theme.colors.outlineVariant.name())
            .arg(theme.shapes.overlayCardRadius)
            .arg(text.name()));
    openButton_->setText(qv::tr("Model aç"));
    openButton_->setEnabled(state_->controller() != nullptr);
    viewport_->setMultiSelect(state_->multiSelect());
    guideButton_->setToolTip(qv::tr("Rehber (F1)"));
    aboutButton_->setToolTip(qv::tr("Hakkında"));
}

void ViewerScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    openGuideAfterFirstFrame();
}

void ViewerScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) refresh();
    QWidget::changeEvent(event);
}

}  // namespace qv
