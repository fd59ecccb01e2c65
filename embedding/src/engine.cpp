#include <embedding/engine.h>
#include <embedding/event_loop_messenger.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLibrary>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <exception>
#include <map>
#include <utility>

#include "post_task.h"

namespace embedding {

class Engine::Impl {
public:
    // Declared in creation order; the destructor below tears them down in the order the plug-ins need.
    QObject context;  // posted engine work is dropped with it
    EventLoopMessenger messenger;
    TextureRegistrar textures;
    std::map<std::string, std::unique_ptr<PluginRegistrar>> registrars;
    QLibrary library;
    EmbeddingAppEntryPoint entry = nullptr;

    std::function<void(std::unique_ptr<QWidget>)> root_receiver;
    std::unique_ptr<QWidget> pending_root;  // a root nobody has received yet
    QPointer<QWidget> root;
    std::function<void()> next_frame;
    std::function<void(const std::string&)> start_failure;
    bool next_frame_scheduled = false;
};

Engine::Engine(EngineProject project) : project_(std::move(project)), impl_(std::make_unique<Impl>()) {}

Engine::~Engine() {
    impl_->pending_root.reset();
    if (impl_->root) delete impl_->root.data();
    // Plug-ins go while the messenger and the texture registrar they point to still exist.
    impl_->registrars.clear();
    // The app library is never unloaded: objects of the app may still run destructors at exit.
}

bool Engine::Run() {
    const std::filesystem::path library_path = project_.data_folder / "app.so";
    if (!std::filesystem::is_regular_file(library_path)) {
        error_text_ = "the app library " + library_path.string() + " does not exist";
        return false;
    }
    impl_->library.setFileName(QString::fromStdString(library_path.string()));
    impl_->library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!impl_->library.load()) {
        error_text_ = "the app library could not be loaded: " + impl_->library.errorString().toStdString();
        return false;
    }
    impl_->entry =
        reinterpret_cast<EmbeddingAppEntryPoint>(impl_->library.resolve(EMBEDDING_APP_ENTRY_SYMBOL));
    if (!impl_->entry) {
        error_text_ = std::string("the app library has no entry point ") + EMBEDDING_APP_ENTRY_SYMBOL;
        return false;
    }
    // The entry runs at the next turn of the event loop, after the host has registered its plug-ins,
    // so that the app's first channel calls find their handlers.
    detail::PostTask(&impl_->context, [this] { CallEntryPoint(); });
    return true;
}

void Engine::CallEntryPoint() {
    try {
        impl_->entry(this);
    } catch (const std::exception& error) {
        ReportStartFailure(error.what());
        return;
    } catch (...) {
        ReportStartFailure("unknown error");
        return;
    }
    // Nothing would ever be shown: the window appears only after the root widget's first frame.
    if (!impl_->root) ReportStartFailure("the app set no root widget");
}

void Engine::ReportStartFailure(const std::string& reason) {
    std::fprintf(stderr, "quenmoor: the app failed to start: %s\n", reason.c_str());
    std::fflush(stderr);
    if (auto callback = std::exchange(impl_->start_failure, nullptr)) callback(reason);
}

void Engine::SetStartFailureCallback(std::function<void(const std::string& reason)> callback) {
    impl_->start_failure = std::move(callback);
}

EmbeddingPluginRegistrarRef Engine::GetRegistrarForPlugin(const std::string& name) {
    auto& registrar = impl_->registrars[name];
    if (!registrar) registrar = std::make_unique<PluginRegistrar>(name, &impl_->messenger, &impl_->textures);
    return registrar->ref();
}

BinaryMessenger* Engine::messenger() {
    return &impl_->messenger;
}

TextureRegistrar* Engine::texture_registrar() {
    return &impl_->textures;
}

void Engine::SetRootWidget(std::unique_ptr<QWidget> root) {
    if (impl_->pending_root)
        impl_->pending_root.reset();
    else if (impl_->root && impl_->root != root.get())
        delete impl_->root.data();
    root_ = root.get();
    impl_->root = root.get();
    if (!root) return;
    if (impl_->root_receiver)
        impl_->root_receiver(std::move(root));
    else
        impl_->pending_root = std::move(root);
    ScheduleNextFrame();
}

void Engine::SetRootWidgetReceiver(std::function<void(std::unique_ptr<QWidget>)> receiver) {
    impl_->root_receiver = std::move(receiver);
    if (impl_->root_receiver && impl_->pending_root) impl_->root_receiver(std::move(impl_->pending_root));
}

void Engine::SetNextFrameCallback(std::function<void()> callback) {
    impl_->next_frame = std::move(callback);
    if (impl_->root) ScheduleNextFrame();
}

void Engine::ScheduleNextFrame() {
    if (!impl_->next_frame || impl_->next_frame_scheduled) return;
    impl_->next_frame_scheduled = true;
    // Pending layout and polish events of the new root run before this posted call.
    detail::PostTask(&impl_->context, [this] {
        impl_->next_frame_scheduled = false;
        if (!impl_->root) return;
        auto callback = std::exchange(impl_->next_frame, nullptr);
        if (callback) callback();
    });
}

void Engine::ReloadSystemFonts() {
    if (!impl_->root) return;
    // The same notice Qt sends when the application font changes: widgets re-resolve their fonts and
    // size hints.
    QList<QWidget*> widgets = impl_->root->findChildren<QWidget*>();
    widgets.prepend(impl_->root.data());
    for (QWidget* widget : widgets) {
        QEvent event(QEvent::ApplicationFontChange);
        QCoreApplication::sendEvent(widget, &event);
        widget->updateGeometry();
    }
    impl_->root->update();
}

}  // namespace embedding
