#include "app_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QVBoxLayout>

#include "desktop_theme_watcher.h"
#include "system_theme.h"

namespace quorvanel_host {

AppWindow::AppWindow(embedding::EngineProject project, PluginRegistration register_plugins)
    : project_(std::move(project)), register_plugins_(std::move(register_plugins)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // System fonts added or removed while running: the app re-lays out its text.
    connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [this] {
        if (controller_ && controller_->engine()) controller_->engine()->ReloadSystemFonts();
    });
}

AppWindow::~AppWindow() {
    ReleaseContent();
}

bool AppWindow::OpenWindow(const QString& title, QPoint origin, QSize size) {
    ReleaseContent();
    setWindowTitle(title);
    move(origin);
    resize(size);
    // The native window exists from here on (hidden), so its properties can be set before it maps.
    winId();
    theme_watcher_ = std::make_unique<DesktopThemeWatcher>(ReadDesktopThemeFacts());
    theme_watcher_->SetChangeCallback([this](bool dark) { SetDarkTitleBar(this, dark); });
    SetDarkTitleBar(this, theme_watcher_->prefers_dark());
    return CreateContent();
}

bool AppWindow::CreateContent() {
    controller_ = std::make_unique<embedding::ViewController>(width(), height(), project_);
    if (!controller_->engine() || !controller_->view()) {
        error_text_ = controller_->ErrorText();
        return false;
    }
    if (register_plugins_) register_plugins_(controller_->engine());
    EmbedChild(controller_->view());
    controller_->engine()->SetStartFailureCallback([this](const std::string&) {
        if (start_failure_) start_failure_();
    });
    controller_->engine()->SetNextFrameCallback([this] {
        show();
        activateWindow();
        FocusContent();
    });
    controller_->ForceRedraw();
    return true;
}

void AppWindow::EmbedChild(QWidget* child) {
    layout()->addWidget(child);
    child->show();
    child->setFocus();
}

void AppWindow::FocusContent() {
    QWidget* view = controller_ ? controller_->view() : nullptr;
    if (!view) return;
    // The app keeps the focus where its user put it (a search field, say) across deactivation.
    const QWidget* focus = focusWidget();
    if (focus && view->isAncestorOf(focus)) return;
    view->setFocus(Qt::ActiveWindowFocusReason);
}

void AppWindow::ReleaseContent() {
    // The controller deletes its view (and the app's widgets) before the engine and the plug-ins.
    controller_.reset();
}

void AppWindow::closeEvent(QCloseEvent* event) {
    ReleaseContent();
    event->accept();
    if (quit_on_close_) QCoreApplication::quit();
}

void AppWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ThemeChange && theme_watcher_) {
        theme_watcher_->ReloadGtkFacts(ReadDesktopThemeFacts());
        SetDarkTitleBar(this, theme_watcher_->prefers_dark());
    }
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FocusContent();
}

}  // namespace quorvanel_host
