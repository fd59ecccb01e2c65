#pragma once

// External textures: a plug-in renders frames on its own threads and registers a pixel-buffer texture;
// the app shows a texture by its id in a TextureView. The registrar pulls pixels through the texture's
// copy callback on the UI thread whenever a frame was marked available, copies them into an image and
// gives the buffer back through its release callback.
//
// Threads: RegisterTexture, UnregisterTexture and LatestFrame on the UI thread;
// MarkTextureFrameAvailable from any thread. The copy and release callbacks run on the UI thread.

#include <embedding/export.h>

#include <QImage>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <variant>

namespace embedding {

// One frame handed out by a copy callback: RGBA8, 4 bytes a pixel, rows of width pixels without
// padding. The buffer stays valid and unchanged until release_callback(release_context) is called,
// which the registrar does exactly once for every buffer a copy callback returns.
struct PixelBuffer {
    const uint8_t* buffer = nullptr;
    size_t width = 0;
    size_t height = 0;
    void (*release_callback)(void* release_context) = nullptr;
    void* release_context = nullptr;
};

// A texture whose pixels come from a copy callback. The callback gets the size the view would like
// (callers may ignore it) and returns the latest frame, or nullptr when there is none yet.
class PixelBufferTexture {
public:
    using CopyCallback = std::function<const PixelBuffer*(size_t width, size_t height)>;
    explicit PixelBufferTexture(CopyCallback copy) : copy_(std::move(copy)) {}
    const PixelBuffer* CopyPixelBuffer(size_t width, size_t height) const { return copy_(width, height); }

private:
    CopyCallback copy_;
};

using TextureVariant = std::variant<PixelBufferTexture>;

class EMBEDDING_EXPORT TextureRegistrar : public QObject {
    Q_OBJECT
public:
    explicit TextureRegistrar(QObject* parent = nullptr);
    ~TextureRegistrar() override;

    // Registers a texture; the caller keeps ownership and keeps it alive until the unregistration's
    // completion has run. Returns the new id (0 or more), or -1 when registration fails.
    int64_t RegisterTexture(TextureVariant* texture);

    // Tells the registrar that the texture has a new frame. Cheap and coalesced: any number of marks
    // before the UI thread gets to the texture cause one copy. False for an unknown id.
    bool MarkTextureFrameAvailable(int64_t texture_id);

    // Forgets the texture; no copy starts afterwards. completion (may be empty) runs on the UI thread
    // at a later turn of the event loop, once no copy of this texture is in progress, and is then
    // destroyed there. False (and completion runs all the same) for an unknown id.
    bool UnregisterTexture(int64_t texture_id, std::function<void()> completion = nullptr);

    // The last frame copied from the texture; a null image before the first frame or for an unknown id.
    QImage LatestFrame(int64_t texture_id) const;

    // Makes every later registration fail, so tests can reach the failure path of their callers.
    void SetFailRegistrationForTesting(bool fail);

signals:
    // Emitted on the UI thread after a new frame of the texture was copied.
    void FrameUpdated(qint64 texture_id);

private:
    void CopyFrame(int64_t texture_id);

    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace embedding
