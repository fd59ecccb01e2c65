#include <embedding/texture_registrar.h>
#include <embedding/texture_view.h>

#include <QPainter>

namespace embedding {

TextureView::TextureView(TextureRegistrar* registrar, int64_t texture_id, QWidget* parent)
    : QWidget(parent), registrar_(registrar), texture_id_(texture_id) {
    connect(registrar_, &TextureRegistrar::FrameUpdated, this, &TextureView::OnFrameUpdated);
}

void TextureView::setTextureId(int64_t texture_id) {
    texture_id_ = texture_id;
    update();
}

void TextureView::OnFrameUpdated(qint64 texture_id) {
    if (texture_id == texture_id_) update();
}

void TextureView::paintEvent(QPaintEvent*) {
    if (texture_id_ < 0) return;
    QImage frame = registrar_->LatestFrame(texture_id_);
    if (frame.isNull()) return;
    // The frame was rendered at the physical size; telling the image the screen's ratio makes the
    // painter place each image pixel on exactly one device pixel.
    frame.setDevicePixelRatio(devicePixelRatioF());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QPointF(0, 0), frame);
    ++painted_frames_;
}

}  // namespace embedding
