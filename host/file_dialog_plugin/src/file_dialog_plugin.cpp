/*
 * Turns method calls on the file-dialog channel into FileDialogRequests for the injected
 * FileDialogs. HandleMethodCall picks the kind from the method name, reads the optional arguments,
 * refuses a call while busy_ is set, and replies from the dialog's completion callback. The shared
 * alive_ flag lets a completion that arrives after the plug-in is gone skip its state; the
 * registrar owns the plug-in.
 */
#include <embedding/method_channel.h>
#include <file_dialog_plugin/file_dialog_plugin.h>

namespace file_dialog_plugin {
namespace {

constexpr const char* kChannelName = "quenmoor/file_dialog";

// Reads an optional string argument; false when present with another kind.
bool ReadString(const embedding::EncodableValue& args, const char* key, std::string& out) {
    const embedding::EncodableValue* value = args.Find(key);
    // A missing key and an explicit null both count as absent, and out keeps what it held, an
    // empty string in a fresh request.
    if (!value || value->IsNull()) return true;
    auto text = std::get_if<std::string>(value);
    if (!text) return false;
    out = *text;
    return true;
}

// Appends one TypeGroup per list item, and a missing or null typeGroups leaves out empty. A
// non-map item, a non-string label, a non-list extensions or a non-string extension fails the
// whole read; the caller then discards the request.
bool ReadTypeGroups(const embedding::EncodableValue& args, std::vector<TypeGroup>& out) {
    const embedding::EncodableValue* value = args.Find("typeGroups");
    if (!value || value->IsNull()) return true;
    auto list = std::get_if<embedding::EncodableList>(value);
    if (!list) return false;
    for (const auto& item : *list) {
        TypeGroup group;
        // Both keys are optional within the map, so {"extensions": ["png"]} gives a group with an
        // empty label.
        if (!std::holds_alternative<embedding::EncodableMap>(item) || !ReadString(item, "label", group.label))
            return false;
        const embedding::EncodableValue* extensions = item.Find("extensions");
        if (extensions && !extensions->IsNull()) {
            auto names = std::get_if<embedding::EncodableList>(extensions);
            if (!names) return false;
            for (const auto& name : *names) {
                auto text = std::get_if<std::string>(&name);
                if (!text) return false;
                group.extensions.push_back(*text);
            }
        }
        out.push_back(std::move(group));
    }
    return true;
}

class FileDialogPlugin final : public embedding::Plugin {
public:
    FileDialogPlugin(embedding::BinaryMessenger* messenger, std::unique_ptr<FileDialogs> dialogs)
        : dialogs_(std::move(dialogs)), channel_(messenger, kChannelName) {
        channel_.SetMethodCallHandler(
            [this](const embedding::MethodCall& call, std::unique_ptr<embedding::MethodResult> result) {
                HandleMethodCall(call, std::move(result));
            });
    }

    ~FileDialogPlugin() override {
        // Removing the handler first keeps new calls away from a dying object; clearing alive_
        // tells every pending completion not to touch busy_.
        channel_.SetMethodCallHandler(nullptr);
        *alive_ = false;
    }

private:
    void HandleMethodCall(const embedding::MethodCall& call,
                          std::unique_ptr<embedding::MethodResult> result) {
        FileDialogRequest request;
        const std::string& method = call.method_name();
        if (method == "openFile")
            request.kind = FileDialogRequest::Kind::OpenFile;
        else if (method == "saveFile")
            request.kind = FileDialogRequest::Kind::SaveFile;
        else if (method == "getDirectoryPath")
            request.kind = FileDialogRequest::Kind::Directory;
        else {
            result->NotImplemented();
            return;
        }
        // Arguments are checked before busy_, so a malformed call gets bad_args even while a
        // dialog is open; suggestedName is read for every method.
        const embedding::EncodableValue& args = call.arguments();
        if (!ReadString(args, "title", request.title) ||
            !ReadString(args, "initialDirectory", request.initial_directory) ||
            !ReadString(args, "suggestedName", request.suggested_name) ||
            !ReadTypeGroups(args, request.type_groups)) {
            result->Error("bad_args",
                          "title, initialDirectory and suggestedName must be strings; "
                          "typeGroups a list of {label, extensions}");
            return;
        }
        if (busy_) {
            result->Error("busy", "another file dialog is open");
            return;
        }
        // Set before Show, so a FileDialogs that completes synchronously clears it inside the
        // callback instead of leaving it set.
        busy_ = true;
        // std::function needs a copyable callable, so the unique result becomes a shared_ptr the
        // lambda can copy.
        std::shared_ptr<embedding::MethodResult> shared(std::move(result));
        dialogs_->Show(request, [this, alive = alive_, shared](std::optional<std::string> path) {
            // The reply goes out even when the plug-in is gone: the path string on success, null
            // on cancel.
            if (*alive) busy_ = false;
            if (path)
                shared->Success(embedding::EncodableValue(*path));
            else
                shared->Success();
        });
    }

    std::unique_ptr<FileDialogs> dialogs_;
    embedding::MethodChannel channel_;
    bool busy_ = false;
    // Lets a dialog that finishes after the plug-in is gone skip touching it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

void RegisterFileDialogPlugin(embedding::PluginRegistrar* registrar, std::unique_ptr<FileDialogs> dialogs) {
    // A null registrar or null dialogs registers nothing and reports nothing.
    if (!registrar || !dialogs) return;
    registrar->AddPlugin(std::make_unique<FileDialogPlugin>(registrar->messenger(), std::move(dialogs)));
}

}  // namespace file_dialog_plugin

extern "C" void FileDialogPluginRegisterWithRegistrar(EmbeddingPluginRegistrarRef registrar) {
    file_dialog_plugin::RegisterFileDialogPlugin(embedding::PluginRegistrar::FromRef(registrar),
                                                 file_dialog_plugin::MakeQtFileDialogs());
}
