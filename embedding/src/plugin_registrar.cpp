/*
 * Keeps a registrar's name, messenger and texture registrar, owns the plug-ins added to it and
 * destroys them newest first when it goes. It converts to and from its opaque C reference by a
 * plain pointer cast, so either form names the same object.
 */
#include <embedding/plugin_registrar.h>

namespace embedding {

PluginRegistrar::PluginRegistrar(std::string name, BinaryMessenger* messenger, TextureRegistrar* textures)
    : name_(std::move(name)), messenger_(messenger), textures_(textures) {}

PluginRegistrar::~PluginRegistrar() {
    // Newest first, so a plug-in never outlives one registered before it.
    while (!plugins_.empty()) plugins_.pop_back();
}

PluginRegistrar* PluginRegistrar::FromRef(EmbeddingPluginRegistrarRef ref) {
    return reinterpret_cast<PluginRegistrar*>(ref);
}

EmbeddingPluginRegistrarRef PluginRegistrar::ref() {
    return reinterpret_cast<EmbeddingPluginRegistrarRef>(this);
}

void PluginRegistrar::AddPlugin(std::unique_ptr<Plugin> plugin) {
    // A null plug-in is ignored rather than stored.
    if (plugin) plugins_.push_back(std::move(plugin));
}

}  // namespace embedding
