#pragma once

// The main window: starts the engine with the project, registers the plug-ins, embeds the engine's
// view and shows itself once the app has drawn its first frame. The app's root widget gets the
// keyboard focus when the window shows and whenever it is activated while no widget of the app holds
// it. Closing it releases the view controller (the engine and its plug-ins end with it).
// Thread: UI thread.

#include <embedding/engine.h>
#include <embedding/view_controller.h>

#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

namespace quorvanel_host {

class DesktopThemeWatcher;

class AppWindow : public QWidget {
public:
    using PluginRegistration = std::function<void(embedding::Engine*)>;

    // register_plugins runs once the engine exists; tests pass their own.
    AppWindow(embedding::EngineProject project, PluginRegistration register_plugins);
    ~AppWindow() override;

    // Creates the native window (origin and size in logical pixels; Qt scales them for the screen),
    // applies the desktop's title-bar theme (and follows its changes from then on) and creates the
    // content. The window is shown later, after
    // the app's first frame. False, with ErrorText, when the engine or its view cannot be created.
    bool OpenWindow(const QString& title, QPoint origin, QSize size);
    const std::string& ErrorText() const { return error_text_; }

    // Quit the application when the window is closed.
    void SetQuitOnClose(bool quit_on_close) { quit_on_close_ = quit_on_close; }

    // Called once when the app cannot start (its entry point threw or gave no root widget; the reason
    // is on standard error). The window is never shown then; the program ends from here. Set it
    // before OpenWindow.
    void SetStartFailureCallback(std::function<void()> callback) { start_failure_ = std::move(callback); }

    embedding::ViewController* controller() const { return controller_.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool CreateContent();
    void ReleaseContent();
    void EmbedChild(QWidget* child);
    // Gives the keyboard to the app (the view passes it to the app's root widget) unless a widget of
    // the app holds it already.
    void FocusContent();

    embedding::EngineProject project_;
    PluginRegistration register_plugins_;
    std::unique_ptr<embedding::ViewController> controller_;
    std::string error_text_;
    bool quit_on_close_ = false;
    std::function<void()> start_failure_;
    std::unique_ptr<DesktopThemeWatcher> theme_watcher_;
};

}  // namespace quorvanel_host
