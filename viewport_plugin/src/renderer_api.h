/*
 * Declares the function-pointer table and the accessor for its default instance; the plug-in holds
 * a pointer to a table and makes every renderer call through it, so passing another table replaces
 * all of them together.
 */
#pragma once

// The renderer calls the plug-in makes, as a table of function pointers. The plug-in uses the
// kv_renderer functions through DefaultRendererApi(); tests put a recording stand-in in their place
// to drive every path without a display.

#include <kv_renderer.h>

#include <cstddef>
#include <cstdint>

namespace quorvanel::detail {

// A plain aggregate with no state of its own; every member takes the renderer handle first, and
// any table must fill every member, because the callers invoke them without a null check.
struct RendererApi {
    KvRenderer* (*create)(const RendererConfig* config);
    void (*destroy)(KvRenderer* renderer);
    int (*backend)(KvRenderer* renderer);
    int (*resize)(KvRenderer* renderer, uint32_t width, uint32_t height);
    int (*render_and_read)(KvRenderer* renderer, void* pixels, size_t byte_count);
    int (*animating)(KvRenderer* renderer);
    // A failed append load calls this once for each object it added and ignores the result.
    int (*remove_object)(KvRenderer* renderer, uint32_t id);
    // Called with 0 to hide a record stored as not visible, right after it is added.
    int (*set_visible)(KvRenderer* renderer, uint32_t id, int visible);
    int (*set_highlighted)(KvRenderer* renderer, uint32_t id, int on);
    int (*set_highlight_style)(KvRenderer* renderer, uint32_t id, uint32_t style);
    void (*orbit)(KvRenderer* renderer, float dyaw, float dpitch);
    void (*pan)(KvRenderer* renderer, float dx, float dy);
    void (*zoom)(KvRenderer* renderer, float factor);
    void (*zoom_at)(KvRenderer* renderer, float factor, float px, float py);
    void (*set_view)(KvRenderer* renderer, float yaw, float pitch);
    void (*set_parallel)(KvRenderer* renderer, int on);
    void (*set_pivot)(KvRenderer* renderer, float x, float y, float z);
    void (*clear_pivot)(KvRenderer* renderer);
    // Called after the first slice of a fresh load and again when a load completes.
    void (*frame_all)(KvRenderer* renderer);
    void (*frame_sphere)(KvRenderer* renderer, float x, float y, float z, float radius);
    void (*set_transition)(KvRenderer* renderer, float seconds);
    int (*set_section_planes)(KvRenderer* renderer, const float* planes, size_t count);
    int (*pick)(KvRenderer* renderer, uint32_t x, uint32_t y, PickCallback callback, void* user);
    // Package loading.
    void (*clear)(KvRenderer* renderer);
    // A load passes xyz with three floats per vertex, vertex_count vertices, index_count indices
    // (three per triangle) and rgba as four floats from 0 to 1; a nonzero return is taken as a
    // rejection of the mesh.
    int (*add_mesh)(KvRenderer* renderer, uint32_t id, const float* xyz, size_t vertex_count,
                    const uint32_t* indices, size_t index_count, const float* rgba);
    // Geometric queries.
    int (*object_mesh)(KvRenderer* renderer, uint32_t id, float* xyz, size_t xyz_capacity, uint32_t* indices,
                       size_t index_capacity, size_t* vertex_count, size_t* index_count);
    int (*snap)(KvRenderer* renderer, uint32_t x, uint32_t y, float radius, SnapCallback callback,
                void* user);
    int (*face_outline)(KvRenderer* renderer, uint32_t x, uint32_t y, FaceOutlineCallback callback,
                        void* user);
    int (*project)(KvRenderer* renderer, const float* xyz, size_t count, float* pixels, uint8_t* ok);
    int (*camera)(KvRenderer* renderer, float eye[3], float dir[3], float* near_distance);
    int (*set_helper_mesh)(KvRenderer* renderer, const float* xyz, const uint32_t* rgba8, size_t vertex_count,
                           const uint32_t* indices, size_t index_count);
    int (*get_camera_state)(KvRenderer* renderer, CameraState* out);
    int (*set_camera_state)(KvRenderer* renderer, const CameraState* state);
    // Sizes in array parameters such as plane[4], eye[3] and normal[3] are not enforced: each
    // parameter is only a pointer, so the caller must supply at least that many floats.
    int (*section_lines)(KvRenderer* renderer, const float plane[4], size_t max_segments,
                         SegmentsCallback callback, void* user);
    int (*view_lines)(KvRenderer* renderer, const float plane[4], float below, float above,
                      size_t max_segments, SegmentsCallback callback, void* user);
    int (*sight_lines_attached)(KvRenderer* renderer, const float plane[4], float a, float b, float c,
                                float d, const uint32_t* ids, size_t id_count, size_t max_segments,
                                SightSegmentsCallback callback, void* user);
    int (*object_normal)(KvRenderer* renderer, uint32_t id, float normal[3], float* area_fraction);
    int (*clear_view)(KvRenderer* renderer, const uint32_t* ids, size_t id_count, float radius, float* yaw,
                      float* pitch, float* visible_fraction);
};

// The table of the real kv_renderer functions.
const RendererApi& DefaultRendererApi();

}  // namespace quorvanel::detail
