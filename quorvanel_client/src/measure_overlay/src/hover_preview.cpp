/*
 * Keeps the current hover preview and signals each change of it.
 */
#include "measure_overlay/hover_preview.h"

namespace qv {

void HoverPreviewValue::set(HoverPreviewPtr preview) {
    // An equal preview emits nothing, so listeners do no repeated work.
    if (preview == value_) return;
    value_ = std::move(preview);
    emit changed();
}

}  // namespace qv
