#include "renderer_api.h"

namespace quorvanel::detail {

const RendererApi& DefaultRendererApi() {
  static const RendererApi api = {
      kv_renderer_create,         kv_renderer_destroy,        kv_renderer_backend,
      kv_renderer_resize,         kv_renderer_render_and_read, kv_renderer_animating,
      kv_renderer_remove_object,  kv_renderer_set_visible,    kv_renderer_set_highlighted,
      kv_renderer_set_highlight_style, kv_renderer_orbit,     kv_renderer_pan,
      kv_renderer_zoom,           kv_renderer_zoom_at,        kv_renderer_set_view,
      kv_renderer_set_parallel,   kv_renderer_set_pivot,      kv_renderer_clear_pivot,
      kv_renderer_frame_all,      kv_renderer_frame_sphere,   kv_renderer_set_transition,
      kv_renderer_set_section_planes, kv_renderer_pick,
  };
  return api;
}

}  // namespace quorvanel::detail
