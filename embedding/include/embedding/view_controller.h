#pragma once

// The view controller: starts an engine and gives the host one widget (the view) that fills the main
// window and holds the app's root widget. Thread: UI thread.

#include <embedding/engine.h>
#include <embedding/export.h>

#include <memory>
#include <string>

class QWidget;

namespace embedding {

class EMBEDDING_EXPORT ViewController {
public:
    // Starts the engine with the project. width and height are the view's initial size in logical
    // pixels. When the engine cannot start, engine() and view() are null and ErrorText says why.
    ViewController(int width, int height, EngineProject project);
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;
    // Destroys the view (and the app's widgets in it) if it still exists, then the engine.
    ~ViewController();

    Engine* engine() const { return engine_.get(); }
    // The host embeds it (reparenting it into the window); the controller still destroys it first.
    // Its focus proxy is the app's root widget, so focusing the view gives the app the keyboard.
    QWidget* view() const;
    const std::string& ErrorText() const { return error_text_; }

    // Repaints the view at once.
    void ForceRedraw();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<Engine> engine_;
    std::string error_text_;
};

}  // namespace embedding
