#pragma once

// A widget that shows the latest frame of one external texture at one image pixel per physical screen
// pixel, from its top-left corner, without scaling or filtering. Parts of the widget that the frame
// does not cover are left to the parent's background. Thread: UI thread.

#include <embedding/export.h>

#include <QWidget>
#include <cstdint>

namespace embedding {

class TextureRegistrar;

class EMBEDDING_EXPORT TextureView : public QWidget {
    Q_OBJECT
public:
    // The registrar must outlive the view. An id below 0 shows nothing.
    TextureView(TextureRegistrar* registrar, int64_t texture_id, QWidget* parent = nullptr);

    int64_t textureId() const { return texture_id_; }
    void setTextureId(int64_t texture_id);

    // Frames painted since construction (tests use it to see a frame arrive).
    int paintedFrames() const { return painted_frames_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnFrameUpdated(qint64 texture_id);

    TextureRegistrar* registrar_;
    int64_t texture_id_;
    int painted_frames_ = 0;
};

}  // namespace embedding
