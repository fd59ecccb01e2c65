#include "quorvanel_viewport_plugin.h"

namespace quorvanel {

QuorvanelViewportPlugin::QuorvanelViewportPlugin(embedding::PluginRegistrar* registrar,
                                                 const detail::RendererApi* api)
    : textures_(registrar->texture_registrar()),
      api_(api),
      channel_(std::make_unique<embedding::MethodChannel>(registrar->messenger(), "quorvanel/viewport")) {
    channel_->SetMethodCallHandler(
        [this](const embedding::MethodCall& call, std::unique_ptr<embedding::MethodResult> result) {
            HandleMethodCall(call, std::move(result));
        });
}

QuorvanelViewportPlugin::~QuorvanelViewportPlugin() {
    // Render threads are joined here, so nothing posts to the dispatcher after this loop.
    for (auto& slot : entries_) {
        std::unique_ptr<Entry> entry = std::move(slot);
        Release(std::move(entry));
    }
    entries_.clear();
    // The messenger must not keep calling into a destroyed plug-in.
    channel_->SetMethodCallHandler(nullptr);
    channel_.reset();
    // dispatcher_ goes last (members are destroyed in reverse order): the replies of tasks still queued
    // are dropped unrun.
}

ViewportHost* QuorvanelViewportPlugin::HostForTesting(int64_t texture_id) {
    auto it = FindEntry(texture_id);
    return it == entries_.end() ? nullptr : &(*it)->viewport->host;
}

std::list<std::unique_ptr<Entry>>::iterator QuorvanelViewportPlugin::FindEntry(int64_t texture_id) {
    if (texture_id < 0) return entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (*it && (*it)->texture_id->load() == texture_id) return it;
    return entries_.end();
}

}  // namespace quorvanel
