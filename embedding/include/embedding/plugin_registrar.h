#pragma once

// Plug-ins and their registrars. The engine keeps one PluginRegistrar per plug-in name; a plug-in's
// C registration function receives the registrar's opaque handle, turns it back into the registrar
// with PluginRegistrar::FromRef, and hands its plug-in object to AddPlugin.
// Thread: UI thread. The registrar destroys its plug-ins (newest first) when the engine is destroyed,
// on the UI thread, while the messenger and the texture registrar still exist.

#include <embedding/binary_messenger.h>
#include <embedding/export.h>
#include <embedding/texture_registrar.h>

#include <memory>
#include <string>
#include <vector>

extern "C" {
// Opaque handle of a plug-in registrar, passed to a plug-in's C registration function.
typedef struct EmbeddingPluginRegistrar* EmbeddingPluginRegistrarRef;
}

namespace embedding {

// Base of every plug-in object; the registrar owns it.
class Plugin {
public:
    virtual ~Plugin() = default;
};

class EMBEDDING_EXPORT PluginRegistrar {
public:
    PluginRegistrar(std::string name, BinaryMessenger* messenger, TextureRegistrar* textures);
    PluginRegistrar(const PluginRegistrar&) = delete;
    PluginRegistrar& operator=(const PluginRegistrar&) = delete;
    ~PluginRegistrar();

    // The registrar behind a handle; null for a null handle.
    static PluginRegistrar* FromRef(EmbeddingPluginRegistrarRef ref);
    EmbeddingPluginRegistrarRef ref();

    const std::string& name() const { return name_; }
    BinaryMessenger* messenger() const { return messenger_; }
    TextureRegistrar* texture_registrar() const { return textures_; }

    // Takes ownership of the plug-in until the registrar is destroyed.
    void AddPlugin(std::unique_ptr<Plugin> plugin);

private:
    std::string name_;
    BinaryMessenger* messenger_;
    TextureRegistrar* textures_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
};

}  // namespace embedding
