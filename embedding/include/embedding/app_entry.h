#pragma once

// How the engine starts the app. The app is a shared library, data/app.so, that exports one C
// function named by EMBEDDING_APP_ENTRY_SYMBOL. The engine calls it once, on the UI thread, at the
// first turn of the event loop after the engine started (plug-ins are registered by then). The app
// builds its root widget and hands it over with SetRootWidget; the view controller shows it.
//
//   #include <embedding/app_entry.h>
//   EMBEDDING_APP_ENTRY(context) {
//     auto root = std::make_unique<QLabel>("...");
//     context->SetRootWidget(std::move(root));
//   }
//
// The entry point should not throw. An exception that escapes it, or a return without a root widget,
// is reported on standard error ("the app failed to start") and the host ends the program.

#include <embedding/binary_messenger.h>
#include <embedding/texture_registrar.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace embedding {

// The engine as the app sees it. Thread: UI thread. Valid from the entry call until the engine is
// destroyed when the main window closes; the root widget (and with it the app's widgets) is destroyed
// first, the plug-ins next, then the messenger and the texture registrar.
class AppContext {
public:
    // The program's command-line arguments after the program name, UTF-8 (an argument that is not
    // valid UTF-8 arrives as an empty string).
    virtual const std::vector<std::string>& arguments() const = 0;
    // The messenger that method channels to the plug-ins use.
    virtual BinaryMessenger* messenger() = 0;
    // The registrar whose texture ids TextureView shows.
    virtual TextureRegistrar* texture_registrar() = 0;
    // The project folder the app was loaded from (it holds app.so and the asset folder).
    virtual std::filesystem::path data_folder() const = 0;
    // data_folder() / "assets".
    virtual std::filesystem::path asset_folder() const = 0;
    // Takes the app's root widget; it replaces an earlier one and fills the main window.
    virtual void SetRootWidget(std::unique_ptr<QWidget> root) = 0;

protected:
    ~AppContext() = default;
};

}  // namespace embedding

extern "C" {
typedef void (*EmbeddingAppEntryPoint)(embedding::AppContext* context);
}

#define EMBEDDING_APP_ENTRY_SYMBOL "quenmoor_app_main"

// Declares the app's entry point with the name and linkage the engine looks for.
#define EMBEDDING_APP_ENTRY(context_name)                                     \
    extern "C" __attribute__((visibility("default"))) void quenmoor_app_main( \
        embedding::AppContext* context_name)
