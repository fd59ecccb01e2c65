#pragma once

// The viewport plug-in object: serves the method channel "quorvanel/viewport", owns the live viewports
// in creation order, and brings render-thread results back to the UI thread through its dispatcher.
// Thread: UI thread for everything but PostToPlatformThread (any thread).
//
// Channel failures are error replies with a code ("bad_args", "no_viewport", "disposed",
// "renderer_unavailable", "texture_failed", "load_failed") and an English message; nothing throws
// across the channel. A geometric query that cannot be answered replies null, never an error.

#include <embedding/method_channel.h>
#include <embedding/plugin_registrar.h>

#include <list>
#include <memory>

#include "dispatcher.h"
#include "renderer_api.h"
#include "viewport.h"

namespace quorvanel {

class QuorvanelViewportPlugin : public embedding::Plugin {
public:
    // api: the renderer functions to use (tests pass a stand-in).
    explicit QuorvanelViewportPlugin(embedding::PluginRegistrar* registrar,
                                     const detail::RendererApi* api = &detail::DefaultRendererApi());
    // Releases every viewport (render threads joined, textures unregistered), removes the channel's
    // handler, then drops the tasks still queued for the UI thread.
    ~QuorvanelViewportPlugin() override;

    void PostToPlatformThread(std::function<void()> task) {
        dispatcher_.PostToPlatformThread(std::move(task));
    }
    void RunPlatformTasks() { dispatcher_.RunPlatformTasks(); }

    void HandleMethodCall(const embedding::MethodCall& call, std::unique_ptr<embedding::MethodResult> result);

    // Viewport life cycle (viewport_lifecycle.cpp).
    void Create(const embedding::EncodableValue& args, std::unique_ptr<embedding::MethodResult> result);
    void FinishCreate(Entry* entry, bool created, std::shared_ptr<embedding::MethodResult> result);
    void Release(std::unique_ptr<Entry> entry);

    size_t ViewportCount() const { return entries_.size(); }
    // The render host of the live viewport with this texture id, or null (tests reach the renderer
    // through it).
    ViewportHost* HostForTesting(int64_t texture_id);

private:
    std::list<std::unique_ptr<Entry>>::iterator FindEntry(int64_t texture_id);
    // Takes the entry out of the list (by address) and releases it; false when it is not listed.
    bool ReleaseListed(Entry* entry);

    Dispatcher dispatcher_;
    embedding::TextureRegistrar* textures_;
    const detail::RendererApi* api_;
    std::unique_ptr<embedding::MethodChannel> channel_;
    std::list<std::unique_ptr<Entry>> entries_;
};

}  // namespace quorvanel
