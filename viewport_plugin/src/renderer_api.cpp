/*
 * Builds the one table of the real kv_renderer functions, filled on first use and shared by every
 * caller for the rest of the program.
 */
#include "renderer_api.h"

namespace quorvanel::detail {

const RendererApi& DefaultRendererApi() {
    // Aggregate initialisation is positional: each function must stand where its member stands in
    // RendererApi, so a member added there needs its function inserted at the same place here. A
    // function-local static is initialised once even when several threads call at once.
    static const RendererApi api = {
        kv_renderer_create,
        kv_renderer_destroy,
        kv_renderer_backend,
        kv_renderer_resize,
        kv_renderer_render_and_read,
        kv_renderer_animating,
        kv_renderer_remove_object,
        kv_renderer_set_visible,
        kv_renderer_set_highlighted,
        kv_renderer_set_highlight_style,
        kv_renderer_orbit,
        kv_renderer_pan,
        kv_renderer_zoom,
        kv_renderer_zoom_at,
        kv_renderer_set_view,
        kv_renderer_set_parallel,
        kv_renderer_set_pivot,
        kv_renderer_clear_pivot,
        kv_renderer_frame_all,
        kv_renderer_frame_sphere,
        kv_renderer_set_transition,
        kv_renderer_set_section_planes,
        kv_renderer_pick,
        kv_renderer_clear,
        kv_renderer_add_mesh,
        kv_renderer_object_mesh,
        kv_renderer_snap,
        kv_renderer_face_outline,
        kv_renderer_project,
        kv_renderer_camera,
        kv_renderer_set_helper_mesh,
        kv_renderer_get_camera_state,
        kv_renderer_set_camera_state,
        kv_renderer_section_lines,
        kv_renderer_view_lines,
        kv_renderer_sight_lines_attached,
        kv_renderer_object_normal,
        kv_renderer_clear_view,
    };
    return api;
}

}  // namespace quorvanel::detail
