#pragma once

// The file-dialog plug-in: serves the method channel "quenmoor/file_dialog" with the platform's open,
// save and folder dialogs. Thread: UI thread.
//
// Methods (arguments in a map; every key optional):
//   "openFile"          {"title", "initialDirectory", "typeGroups"}                  -> path or null
//   "saveFile"          {"title", "initialDirectory", "suggestedName", "typeGroups"} -> path or null
//   "getDirectoryPath"  {"title", "initialDirectory"}                                -> path or null
// "typeGroups" is a list of maps {"label": string, "extensions": list of strings without the dot}.
// Paths are UTF-8; null means the user cancelled. Errors: "bad_args" when an argument has the wrong
// kind; "busy" while another dialog of this plug-in is open.

#include <embedding/plugin_registrar.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace file_dialog_plugin {

struct TypeGroup {
    std::string label;
    std::vector<std::string> extensions;
    bool operator==(const TypeGroup&) const = default;
};

struct FileDialogRequest {
    enum class Kind { OpenFile, SaveFile, Directory };
    Kind kind = Kind::OpenFile;
    std::string title;
    std::string initial_directory;
    std::string suggested_name;
    std::vector<TypeGroup> type_groups;
};

// Shows one dialog. done is called once with the chosen path, or nullopt when cancelled; it may be
// called later (the dialog is not modal to the event loop) or not at all when the dialog is destroyed.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual void Show(const FileDialogRequest& request,
                      std::function<void(std::optional<std::string>)> done) = 0;
};

// The platform's dialogs (Qt's file dialog, window-modal to the active window).
std::unique_ptr<FileDialogs> MakeQtFileDialogs();

// Creates the plug-in on the registrar's messenger with the given dialogs and hands it to the
// registrar.
void RegisterFileDialogPlugin(embedding::PluginRegistrar* registrar, std::unique_ptr<FileDialogs> dialogs);

}  // namespace file_dialog_plugin

// Registers the plug-in with the platform's dialogs.
extern "C" void FileDialogPluginRegisterWithRegistrar(EmbeddingPluginRegistrarRef registrar);
