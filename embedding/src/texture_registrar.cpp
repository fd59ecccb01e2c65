/*
 * Keeps registered textures in a mutex-guarded table keyed by id. Any thread may call
 * MarkTextureFrameAvailable, which posts at most one copy to the registrar's thread per burst of
 * marks. There CopyFrame pulls pixels from the texture, keeps a deep copy as the latest frame and
 * emits FrameUpdated. UnregisterTexture takes the slot out of the table at once and posts its
 * completion when no copy of that slot is running. Slots are shared pointers, so a copy still
 * holds its slot after it has been erased.
 */
#include <embedding/texture_registrar.h>

#include <atomic>
#include <climits>
#include <mutex>
#include <unordered_map>

#include "post_task.h"

namespace embedding {
namespace {

// The registrar's record of one registered texture.
struct Slot {
    TextureVariant* texture = nullptr;
    // Set by the first mark after a copy, cleared when the copy starts: later marks post nothing.
    std::atomic<bool> copy_pending{false};
    // UI thread only from here on.
    QImage latest;
    // Counts CopyFrame runs under way for this slot; while it is above zero, an unregister parks
    // its completion here instead of posting it.
    int copies_in_progress = 0;
    bool removed = false;
    std::function<void()> completion;
};

}  // namespace

class TextureRegistrar::Impl {
public:
    mutable std::mutex mutex;  // guards by_id, next_id and fail_registration
    std::unordered_map<int64_t, std::shared_ptr<Slot>> by_id;
    // Ids start at 1 and only grow, so no id is reused; -1 is returned for a failed registration.
    int64_t next_id = 1;
    bool fail_registration = false;

    std::shared_ptr<Slot> Find(int64_t id) const {
        std::lock_guard lock(mutex);
        auto it = by_id.find(id);
        return it == by_id.end() ? nullptr : it->second;
    }
};

TextureRegistrar::TextureRegistrar(QObject* parent) : QObject(parent), impl_(std::make_unique<Impl>()) {}

TextureRegistrar::~TextureRegistrar() = default;

int64_t TextureRegistrar::RegisterTexture(TextureVariant* texture) {
    if (!texture) return -1;
    std::lock_guard lock(impl_->mutex);
    if (impl_->fail_registration) return -1;
    auto slot = std::make_shared<Slot>();
    slot->texture = texture;
    int64_t id = impl_->next_id++;
    impl_->by_id.emplace(id, std::move(slot));
    return id;
}

bool TextureRegistrar::MarkTextureFrameAvailable(int64_t texture_id) {
    std::shared_ptr<Slot> slot = impl_->Find(texture_id);
    if (!slot) return false;
    // exchange returns the old flag, so only the mark that turns it from false to true posts.
    // Example: three marks before the copy runs post one task.
    if (!slot->copy_pending.exchange(true))
        detail::PostTask(this, [this, texture_id] { CopyFrame(texture_id); });
    return true;
}

void TextureRegistrar::CopyFrame(int64_t texture_id) {
    std::shared_ptr<Slot> slot = impl_->Find(texture_id);
    if (!slot) return;
    // Cleared before the copy starts, so a mark that arrives during the copy posts another one.
    slot->copy_pending.store(false);
    ++slot->copies_in_progress;
    QImage frame;
    if (auto pixel_texture = std::get_if<PixelBufferTexture>(slot->texture)) {
        // The texture is asked for the size of the last frame kept, or 0 by 0 before any frame
        // exists.
        size_t width = slot->latest.isNull() ? 0 : static_cast<size_t>(slot->latest.width());
        size_t height = slot->latest.isNull() ? 0 : static_cast<size_t>(slot->latest.height());
        if (const PixelBuffer* pixels = pixel_texture->CopyPixelBuffer(width, height)) {
            // Width is capped at INT_MAX / 4 so that the stride w * 4 still fits in an int.
            if (pixels->buffer && pixels->width > 0 && pixels->height > 0 && pixels->width <= INT_MAX / 4 &&
                pixels->height <= INT_MAX) {
                const int w = static_cast<int>(pixels->width);
                const int h = static_cast<int>(pixels->height);
                // A deep copy: the buffer goes back to its owner right below.
                frame = QImage(pixels->buffer, w, h, w * 4, QImage::Format_RGBA8888).copy();
            }
            // The buffer is handed back whenever a release callback is set, even when its frame
            // was rejected.
            if (pixels->release_callback) pixels->release_callback(pixels->release_context);
        }
    }
    --slot->copies_in_progress;
    // If the texture was unregistered while this copy ran, the frame is dropped, and the last copy
    // to finish posts the parked completion exactly once.
    if (slot->removed) {
        if (slot->copies_in_progress == 0 && slot->completion)
            detail::PostTask(this, std::exchange(slot->completion, nullptr));
        return;
    }
    if (frame.isNull()) return;
    slot->latest = std::move(frame);
    emit FrameUpdated(texture_id);
}

bool TextureRegistrar::UnregisterTexture(int64_t texture_id, std::function<void()> completion) {
    std::shared_ptr<Slot> slot;
    {
        std::lock_guard lock(impl_->mutex);
        auto it = impl_->by_id.find(texture_id);
        if (it != impl_->by_id.end()) {
            slot = std::move(it->second);
            impl_->by_id.erase(it);
        }
    }
    // An empty completion becomes a no-op, so every path below has something to post.
    if (!completion) completion = [] {};
    // An unknown id still gets its completion posted, and the call returns false.
    if (!slot) {
        detail::PostTask(this, std::move(completion));
        return false;
    }
    slot->removed = true;
    slot->latest = QImage();
    if (slot->copies_in_progress == 0)
        detail::PostTask(this, std::move(completion));
    else
        slot->completion = std::move(completion);
    return true;
}

QImage TextureRegistrar::LatestFrame(int64_t texture_id) const {
    std::shared_ptr<Slot> slot = impl_->Find(texture_id);
    return slot ? slot->latest : QImage();
}

void TextureRegistrar::SetFailRegistrationForTesting(bool fail) {
    std::lock_guard lock(impl_->mutex);
    impl_->fail_registration = fail;
}

}  // namespace embedding
