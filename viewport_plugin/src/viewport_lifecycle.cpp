/*
 * Handles a viewport's creation and teardown on the platform side. Create validates the size,
 * lists a new entry and starts its render thread, whose ready callback posts FinishCreate back to
 * the platform thread. FinishCreate registers a pixel-buffer texture whose copy callback borrows
 * the host's front buffer and hands it back through ReleaseFrame, then replies with the texture id
 * and the backend name. Release stops the render thread before unregistering the texture, and the
 * entry lives on inside the unregister completion until the registrar drops it.
 */
#include <string>

#include "channel_args.h"
#include "quorvanel_viewport_plugin.h"

namespace quorvanel {
namespace {

const char* BackendName(int backend) {
    switch (backend) {
        case 1:
            return "opengl";
        case 2:
            return "vulkan";
        case 3:
            return "metal";
        default:
            return "unknown";
    }
}

// The texture's release callback: the registrar has copied the front buffer.
void ReleaseFrame(void* context) {
    static_cast<Viewport*>(context)->host.ReleaseFrame();
}

}  // namespace

void QuorvanelViewportPlugin::Create(const embedding::EncodableValue& args,
                                     std::unique_ptr<embedding::MethodResult> result) {
    auto width = detail::ReadNumberArg(args, "width");
    auto height = detail::ReadNumberArg(args, "height");
    // The range test comes before the conversion, and the conversion check catches fractions: a
    // width of 0.5 passes the range but becomes 0 as uint32_t and is rejected.
    if (!width || !height || !(*width >= 0 && *width <= 16384) || !(*height >= 0 && *height <= 16384) ||
        uint32_t(*width) == 0 || uint32_t(*height) == 0) {
        result->Error("bad_args", "width/height must be in 1..16384");
        return;
    }
    auto entry = std::make_unique<Entry>();
    entry->viewport = std::make_shared<Viewport>(uint32_t(*width), uint32_t(*height), api_);
    // -1 means no texture yet, and the frame callback skips marking until FinishCreate stores a
    // real id.
    entry->texture_id = std::make_shared<std::atomic<int64_t>>(-1);
    Entry* raw = entry.get();
    entries_.push_back(std::move(entry));

    // The result is shared because both the ready lambda and the posted FinishCreate call must
    // hold it.
    std::shared_ptr<embedding::MethodResult> shared(std::move(result));
    raw->viewport->host.Start(
        [this, raw, shared](bool created) {
            PostToPlatformThread([this, raw, created, shared] { FinishCreate(raw, created, shared); });
        },
        [textures = textures_, id = raw->texture_id] {
            const int64_t current = id->load();
            if (current >= 0) textures->MarkTextureFrameAvailable(current);
        });
}

void QuorvanelViewportPlugin::FinishCreate(Entry* entry, bool created,
                                           std::shared_ptr<embedding::MethodResult> result) {
    // The entry is found by address, so one removed from entries_ in the meantime is reported as
    // disposed instead of being used.
    auto it = entries_.begin();
    while (it != entries_.end() && it->get() != entry) ++it;
    if (it == entries_.end()) {
        result->Error("disposed", "Viewport was disposed during creation");
        return;
    }
    if (!created) {
        ReleaseListed(entry);
        result->Error("renderer_unavailable", "Neither Vulkan nor OpenGL 4.1 could be initialised");
        return;
    }
    Viewport* viewport = entry->viewport.get();
    entry->texture = std::make_unique<embedding::TextureVariant>(
        embedding::PixelBufferTexture([viewport](size_t, size_t) -> const embedding::PixelBuffer* {
            size_t width = 0, height = 0;
            const uint8_t* pixels = viewport->host.LatestFrame(&width, &height);
            if (!pixels) return nullptr;
            // The release callback gets the viewport as its context, so the semaphore taken by
            // LatestFrame is returned once the registrar has copied the pixels.
            viewport->pixel_buffer = {pixels, width, height, &ReleaseFrame, viewport};
            return &viewport->pixel_buffer;
        }));
    const int64_t id = textures_->RegisterTexture(entry->texture.get());
    if (id < 0) {
        ReleaseListed(entry);
        result->Error("texture_failed", "Registering the frame texture with the UI toolkit failed");
        return;
    }
    // From this store on, the render thread's frame callback marks frames on this id.
    entry->texture_id->store(id);
    // A frame finished before registration is shown at once.
    textures_->MarkTextureFrameAvailable(id);
    embedding::EncodableMap reply;
    reply[embedding::EncodableValue("textureId")] = embedding::EncodableValue(id);
    reply[embedding::EncodableValue("backend")] =
        embedding::EncodableValue(BackendName(viewport->host.Backend()));
    result->Success(embedding::EncodableValue(std::move(reply)));
}

bool QuorvanelViewportPlugin::ReleaseListed(Entry* entry) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->get() != entry) continue;
        std::unique_ptr<Entry> taken = std::move(*it);
        entries_.erase(it);
        Release(std::move(taken));
        return true;
    }
    return false;
}

void QuorvanelViewportPlugin::Release(std::unique_ptr<Entry> entry) {
    // Stop comes first, so no frame callback or frame swap runs while the texture is unregistered.
    entry->viewport->host.Stop();
    // The exchange to -1 makes any later frame callback skip the id being removed.
    const int64_t id = entry->texture_id->exchange(-1);
    if (id >= 0) {
        // The registrar drops the completion (and with it the entry, its texture and its buffers) once no
        // copy of the texture is in progress.
        std::shared_ptr<Entry> owner(std::move(entry));
        textures_->UnregisterTexture(id, [owner] {});
    }
    // Otherwise the entry goes here.
}

}  // namespace quorvanel
