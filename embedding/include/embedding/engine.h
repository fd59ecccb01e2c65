#pragma once

// The engine: loads the app from the project folder, runs it on the UI thread, and owns what the app
// and the plug-ins share (messenger, texture registrar, plug-in registrars). Thread: UI thread; create
// it after the QApplication and destroy it before the QApplication ends.

#include <embedding/app_entry.h>
#include <embedding/export.h>
#include <embedding/plugin_registrar.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace embedding {

// What the engine is started with.
struct EngineProject {
    std::filesystem::path data_folder;   // holds app.so and the asset folder
    std::vector<std::string> arguments;  // handed to the app, UTF-8
};

class EMBEDDING_EXPORT Engine final : public AppContext {
public:
    explicit Engine(EngineProject project);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    // Destroys the root widget, then the plug-in registrars (and their plug-ins), then the texture
    // registrar and the messenger. The app library stays loaded until the process ends.
    ~Engine();

    // Loads data_folder/app.so and resolves its entry point, then queues the entry call for the next
    // turn of the event loop. False, with ErrorText, when the library or the entry point is missing.
    bool Run();
    const std::string& ErrorText() const { return error_text_; }

    // The registrar of the plug-in with this name, created on first request; the engine owns it.
    EmbeddingPluginRegistrarRef GetRegistrarForPlugin(const std::string& name);

    // Called once, at the first turn of the event loop after the app's root widget is in place (laid
    // out and ready to paint). The host shows its window from here.
    void SetNextFrameCallback(std::function<void()> callback);

    // Called once when the app cannot start: its entry point threw, or returned without handing over a
    // root widget. The reason has already been written to standard error ("the app failed to start");
    // the host ends the program from here. Without a callback the window simply stays empty.
    void SetStartFailureCallback(std::function<void(const std::string& reason)> callback);

    // Makes the app's widgets pick up changed system fonts (re-resolve fonts, re-layout, repaint).
    void ReloadSystemFonts();

    // Where the app's root widget goes: called with the current root at once (if any) and with every
    // later one. The receiver takes ownership (normally by reparenting the widget).
    void SetRootWidgetReceiver(std::function<void(std::unique_ptr<QWidget>)> receiver);
    QWidget* root_widget() const { return root_; }

    // AppContext
    const std::vector<std::string>& arguments() const override { return project_.arguments; }
    BinaryMessenger* messenger() override;
    TextureRegistrar* texture_registrar() override;
    std::filesystem::path data_folder() const override { return project_.data_folder; }
    std::filesystem::path asset_folder() const override { return project_.data_folder / "assets"; }
    void SetRootWidget(std::unique_ptr<QWidget> root) override;

private:
    void CallEntryPoint();
    void ReportStartFailure(const std::string& reason);
    void ScheduleNextFrame();

    class Impl;
    EngineProject project_;
    std::string error_text_;
    QWidget* root_ = nullptr;  // owned by whoever received it (or by pending_root_ below)
    std::unique_ptr<Impl> impl_;
};

}  // namespace embedding
