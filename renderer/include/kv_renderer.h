/*
 * kv_renderer: one 3-D viewport drawn with the Filament engine, behind a plain C interface.
 *
 * Types.     `KvRenderer` is an opaque handle; `RendererConfig`, `CameraState` and `SnapResult` are
 *            plain records with natural alignment (their sizes and offsets are checked below).
 * Units.     Positions are world coordinates in the model's own units, right-handed with +Z up;
 *            angles are radians; yaw is measured in the XY plane from +X towards +Y, pitch is the
 *            eye's elevation in [-pi/2, pi/2]. Pixels count from the top-left corner, y downwards,
 *            with pixel centres at +0.5.
 * Ownership. The caller owns every buffer it passes in; the renderer reads inputs during the call and
 *            copies what it keeps. Output buffers are written during the call only. Buffers handed to
 *            callbacks belong to the renderer and live only while the callback runs. The handle from
 *            kv_renderer_create belongs to the caller until it is passed to kv_renderer_destroy.
 * Threads.   Every call for one handle, and every callback it triggers, runs on the thread that
 *            created the handle. Several handles may live in one process, each on its own thread.
 *            The library starts no threads beyond the engine's own and takes no locks.
 * Errors.    Functions returning int return a RendererResult unless said otherwise. Every function
 *            accepts a null handle: result functions return 1, kv_renderer_render, kv_renderer_backend
 *            and kv_renderer_animating return 0, void functions do nothing. Validation completes
 *            before any state changes. Void camera functions ignore arguments that are not finite.
 *            No exception leaves the library and it writes no log: results and callbacks are its only
 *            reports.
 */
#ifndef KV_RENDERER_H
#define KV_RENDERER_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(_WIN32)
#if defined(KV_RENDERER_BUILDING)
#define KV_RENDERER_API __declspec(dllexport)
#else
#define KV_RENDERER_API __declspec(dllimport)
#endif
#else
#define KV_RENDERER_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------------------------- */
/* Handle, records, result codes                                                                   */
/* ---------------------------------------------------------------------------------------------- */

typedef struct KvRenderer KvRenderer;

/* Argument of kv_renderer_create. */
typedef struct RendererConfig {
    uint64_t nativeWindow; /* native window to draw into (an X11 window id here); 0 = off-screen */
    uint32_t width;        /* viewport width in pixels, non-zero */
    uint32_t height;       /* viewport height in pixels, non-zero */
    uint32_t backend;      /* 0 engine default, 1 OpenGL, 2 Vulkan, 3 Metal; above 3 is refused */
} RendererConfig;

/* The orbit camera without its field of view. */
typedef struct CameraState {
    double targetX;
    double targetY;
    double targetZ;
    double distance; /* eye distance from the target, > 0 */
    double yaw;
    double pitch;
} CameraState;

/* Answer of a snap; every field is zero when kind is 0. */
typedef struct SnapResult {
    uint32_t id;   /* object of the snapped point; 0 = nothing found */
    uint32_t kind; /* 0 nothing, 1 surface point, 2 point on a feature edge, 3 midpoint of a straight
                      feature edge, 4 feature point (corner, virtual corner) */
    float point[3];
    float normal[3];       /* unit normal of the surface hit, turned towards the camera */
    float edgeStart[3];    /* kinds 2 and 3, else zero */
    float edgeEnd[3];      /* kinds 2 and 3, else zero */
    float circleCentre[3]; /* circle of the feature, else zero */
    float circleRadius;    /* 0 when there is no circle */
} SnapResult;

/* Result codes. Functions return them as a 32-bit int. */
#ifdef __cplusplus
enum class RendererResult : int32_t {
    Ok = 0,
    InvalidArgument = 1, /* null handle or pointer, non-finite or out-of-range number, pixel outside the
                            viewport, buffer too small, plane without direction */
    UnknownId = 2,       /* no object with that id, or a query without an answer */
    DuplicateId = 3,     /* kv_renderer_add_mesh with an id already present */
    Failed = 4           /* memory exhausted, or a read-back that did not arrive */
};
#else
typedef int32_t RendererResult;
enum {
    RendererResult_Ok = 0,
    RendererResult_InvalidArgument = 1,
    RendererResult_UnknownId = 2,
    RendererResult_DuplicateId = 3,
    RendererResult_Failed = 4
};
#endif

/* ---------------------------------------------------------------------------------------------- */
/* Callbacks. `user` is the pointer given with the request, handed back unchanged.                 */
/* ---------------------------------------------------------------------------------------------- */

/* Once, inside the next kv_renderer_render or kv_renderer_render_and_read; id 0 = nothing hit. */
typedef void (*PickCallback)(uint32_t id, void* user);

/* Once, inside the next render call; the record lives for the call only. */
typedef void (*SnapCallback)(const SnapResult* result, void* user);

/* Once, inside the next render call. points: x, y, z per point, the loops one after another;
   loopSizes: points per loop. id 0 and loopCount 0 when nothing is under the pixel; with no loops
   both pointers may be null. */
typedef void (*FaceOutlineCallback)(uint32_t id, bool planar, const float* points, const uint32_t* loopSizes,
                                    size_t loopCount, void* user);

/* Exactly once when a line query returns 0, before it returns, also when nothing was found; never when
   it returns 1. segmentCoords: x0, y0, z0, x1, y1, z1 per segment; segmentIds: object per segment;
   segmentColours: the object's own red, green, blue per segment. storedCount <= the caller's maximum;
   totalCount counts every segment found. With storedCount 0 the pointers may be null. */
typedef void (*SegmentsCallback)(const float* segmentCoords, const uint32_t* segmentIds,
                                 const uint8_t* segmentColours, size_t storedCount, size_t totalCount,
                                 void* user);

/* As SegmentsCallback, with one flags byte per segment: bit 0 hidden, bit 1 beyond the plane,
   bit 2 form edge. */
typedef void (*SightSegmentsCallback)(const float* segmentCoords, const uint32_t* segmentIds,
                                      const uint8_t* segmentColours, const uint8_t* segmentFlags,
                                      size_t storedCount, size_t totalCount, void* user);

/* ---------------------------------------------------------------------------------------------- */
/* Life cycle and output                                                                           */
/* ---------------------------------------------------------------------------------------------- */

/* New handle, or null when the record is null, a size is 0, backend > 3, the engine cannot start
   (no X display, no Vulkan device, Metal on this platform), the started engine runs another back end
   than a non-zero request, or the material cannot be built. Free it with kv_renderer_destroy. */
KV_RENDERER_API KvRenderer* kv_renderer_create(const RendererConfig* config);

/* Frees every engine object of the handle and the engine; queued requests are dropped without their
   callbacks. */
KV_RENDERER_API void kv_renderer_destroy(KvRenderer* renderer);

/* Replaces the output (window, or off-screen when nativeWindow is 0) and the size; 1 when a size is 0. */
KV_RENDERER_API int kv_renderer_set_native_window(KvRenderer* renderer, uint64_t nativeWindow, uint32_t width,
                                                  uint32_t height);

/* New viewport size; 1 when a size is 0; 0 at once when the size is unchanged. */
KV_RENDERER_API int kv_renderer_resize(KvRenderer* renderer, uint32_t width, uint32_t height);

/* Back end in use: 1 OpenGL, 2 Vulkan, 3 Metal (not a RendererResult). */
KV_RENDERER_API int kv_renderer_backend(KvRenderer* renderer);

/* Runs the frame tick (uploads, camera, queued requests), then draws into the output. Returns 1 when a
   frame was drawn, 0 when the engine skipped it (not a RendererResult). */
KV_RENDERER_API int kv_renderer_render(KvRenderer* renderer);

/* Runs the tick, draws and copies the frame into pixels as RGBA8, rows packed, first row at the top.
   Only the first width x height x 4 bytes are written. 1 when pixels is null or byteCount is smaller than
   width x height x 4; 4 when the copy did not arrive (the buffer is then left untouched, also later). */
KV_RENDERER_API int kv_renderer_render_and_read(KvRenderer* renderer, void* pixels, size_t byteCount);

/* ---------------------------------------------------------------------------------------------- */
/* Scene content                                                                                   */
/* ---------------------------------------------------------------------------------------------- */

/* Adds one object, a triangle mesh in one colour (rgba: four floats, clamped to [0, 1], non-finite
   counting as 0). 1 for id 0, a null pointer, vertexCount 0 or above 4294967295, indexCount 0, not a
   multiple of 3 or above 4294967295, an index >= vertexCount, a coordinate that is not finite; 3 for a
   known id; 4 out of memory (nothing is added then). */
KV_RENDERER_API int kv_renderer_add_mesh(KvRenderer* renderer, uint32_t id, const float* xyz,
                                         size_t vertexCount, const uint32_t* indices, size_t indexCount,
                                         const float* rgba);

/* Removes the object; 2 unknown id. */
KV_RENDERER_API int kv_renderer_remove_object(KvRenderer* renderer, uint32_t id);

/* Removes every object (not the helper mesh, the camera, the section planes or queued requests). */
KV_RENDERER_API void kv_renderer_clear(KvRenderer* renderer);

/* Shows (non-zero) or hides the object; 2 unknown id. */
KV_RENDERER_API int kv_renderer_set_visible(KvRenderer* renderer, uint32_t id, int visible);

/* Highlight style 1 when on is non-zero, else style 0; 2 unknown id. */
KV_RENDERER_API int kv_renderer_set_highlighted(KvRenderer* renderer, uint32_t id, int on);

/* Style 0 own colour, 1 orange, 2 blue; 1 for style > 2; 2 unknown id. */
KV_RENDERER_API int kv_renderer_set_highlight_style(KvRenderer* renderer, uint32_t id, uint32_t style);

/* Replaces the single helper mesh (per-vertex colours, each uint32 read as the bytes R, G, B, A in
   memory order). vertexCount 0 removes it. Otherwise 1 for a null pointer, indexCount 0 or not a
   multiple of 3, a count above 4294967295, an index >= vertexCount, a coordinate that is not finite;
   4 out of memory (the old helper mesh stays). */
KV_RENDERER_API int kv_renderer_set_helper_mesh(KvRenderer* renderer, const float* xyz, const uint32_t* rgba8,
                                                size_t vertexCount, const uint32_t* indices,
                                                size_t indexCount);

/* Writes the object's counts; when both buffers are given and large enough (xyzCapacity in floats),
   copies its vertices and its object-relative indices. Both buffers null = size query (0). 1 when a
   count pointer is null, one buffer only is given or a buffer is too small (the counts are written);
   2 unknown id. */
KV_RENDERER_API int kv_renderer_object_mesh(KvRenderer* renderer, uint32_t id, float* xyz, size_t xyzCapacity,
                                            uint32_t* indices, size_t indexCapacity, size_t* vertexCount,
                                            size_t* indexCount);

/* ---------------------------------------------------------------------------------------------- */
/* Camera                                                                                          */
/* ---------------------------------------------------------------------------------------------- */

/* Turns the camera about the target, or about the pivot when one is set. */
KV_RENDERER_API void kv_renderer_orbit(KvRenderer* renderer, float dyaw, float dpitch);

/* Moves the target by a drag of dx, dy pixels. */
KV_RENDERER_API void kv_renderer_pan(KvRenderer* renderer, float dx, float dy);

/* Multiplies the distance (clamped to [0.001, 1e7]); ignored unless factor is finite and > 0. */
KV_RENDERER_API void kv_renderer_zoom(KvRenderer* renderer, float factor);

/* Zooms keeping the point under pixel (px, py) in place, towards the surface under it; ignored unless
   factor is finite and > 0 and px, py are finite. */
KV_RENDERER_API void kv_renderer_zoom_at(KvRenderer* renderer, float factor, float px, float py);

/* New view direction (pitch clamped), with the configured transition. */
KV_RENDERER_API void kv_renderer_set_view(KvRenderer* renderer, float yaw, float pitch);

/* Near-parallel view (0.5 degree view angle) when on is non-zero, else 45 degrees; the distance is
   rescaled so that the view keeps its size. */
KV_RENDERER_API void kv_renderer_set_parallel(KvRenderer* renderer, int on);

/* Orbit and zoom pivot. */
KV_RENDERER_API void kv_renderer_set_pivot(KvRenderer* renderer, float x, float y, float z);

/* Forgets the pivot. */
KV_RENDERER_API void kv_renderer_clear_pivot(KvRenderer* renderer);

/* Frames the bounds of the visible objects and forgets the pivot; nothing when no object is visible. */
KV_RENDERER_API void kv_renderer_frame_all(KvRenderer* renderer);

/* Frames a sphere; ignored unless all values are finite and radius > 0. */
KV_RENDERER_API void kv_renderer_frame_sphere(KvRenderer* renderer, float x, float y, float z, float radius);

/* Duration of later programmatic camera changes in seconds; 0 or less = immediate. */
KV_RENDERER_API void kv_renderer_set_transition(KvRenderer* renderer, float seconds);

/* The state the camera is at, or heading to while a transition runs; 1 when out is null. */
KV_RENDERER_API int kv_renderer_get_camera_state(KvRenderer* renderer, CameraState* out);

/* New state (pitch clamped), forgets the pivot; 1 when state is null, a value is not finite or
   distance <= 0. */
KV_RENDERER_API int kv_renderer_set_camera_state(KvRenderer* renderer, const CameraState* state);

/* 1 while a timed transition runs, else 0 (not a RendererResult). The transition advances only when a
   frame is drawn. */
KV_RENDERER_API int kv_renderer_animating(KvRenderer* renderer);

/* Current eye, unit view direction and near-plane distance; 1 when an out pointer is null. */
KV_RENDERER_API int kv_renderer_camera(KvRenderer* renderer, float eye[3], float dir[3], float* nearDistance);

/* Projects count world points (xyz, 3 floats each) to pixels (2 floats each); ok[i] is 0, with pixel
   (0, 0), for a point that is not finite or not in front of the eye. 1 when count > 0 and a pointer is
   null. */
KV_RENDERER_API int kv_renderer_project(KvRenderer* renderer, const float* xyz, size_t count, float* pixels,
                                        uint8_t* ok);

/* ---------------------------------------------------------------------------------------------- */
/* Section planes                                                                                  */
/* ---------------------------------------------------------------------------------------------- */

/* Up to six clipping planes (a, b, c, d each); a point p is cut away when a*x + b*y + c*z + d > 0.
   count 0 removes every cut. 1 for count > 6, a null pointer with count > 0, a value that is not finite
   or a normal shorter than 1e-12; the previous planes then stay. */
KV_RENDERER_API int kv_renderer_set_section_planes(KvRenderer* renderer, const float* planes, size_t count);

/* ---------------------------------------------------------------------------------------------- */
/* Deferred queries: answered inside the next render call, picks, then snaps, then outlines         */
/* ---------------------------------------------------------------------------------------------- */

/* Queues a pick; 1 when callback is null or x >= width or y >= height. */
KV_RENDERER_API int kv_renderer_pick(KvRenderer* renderer, uint32_t x, uint32_t y, PickCallback callback,
                                     void* user);

/* Queues a snap within radius pixels; 1 as for pick, or radius not finite. */
KV_RENDERER_API int kv_renderer_snap(KvRenderer* renderer, uint32_t x, uint32_t y, float radius,
                                     SnapCallback callback, void* user);

/* Queues a face outline; 1 as for pick. */
KV_RENDERER_API int kv_renderer_face_outline(KvRenderer* renderer, uint32_t x, uint32_t y,
                                             FaceOutlineCallback callback, void* user);

/* ---------------------------------------------------------------------------------------------- */
/* Immediate queries: answered before the function returns                                        */
/* ---------------------------------------------------------------------------------------------- */

/* Dominant face direction of the object and the share of its area facing that way; 1 null pointer;
   2 unknown id or no usable triangle. */
KV_RENDERER_API int kv_renderer_object_normal(KvRenderer* renderer, uint32_t id, float normal[3],
                                              float* areaFraction);

/* Cut of the visible objects by a plane; 1 null pointer, value not finite or normal length <= 1e-9. */
KV_RENDERER_API int kv_renderer_section_lines(KvRenderer* renderer, const float plane[4], size_t maxSegments,
                                              SegmentsCallback callback, void* user);

/* Feature edges within the slab -below <= distance <= +above about a plane; 1 as for section lines, or
   below/above negative or not finite. */
KV_RENDERER_API int kv_renderer_view_lines(KvRenderer* renderer, const float plane[4], float below,
                                           float above, size_t maxSegments, SegmentsCallback callback,
                                           void* user);

/* kv_renderer_sight_lines_attached with a = c = below, b = d = above and no listed ids. */
KV_RENDERER_API int kv_renderer_sight_lines(KvRenderer* renderer, const float plane[4], float below,
                                            float above, size_t maxSegments, SightSegmentsCallback callback,
                                            void* user);

/* Visible and hidden feature edges in a band about a plane: listed objects use the band [-a, +b], the
   others [-min(c, a), +min(d, b)]. 1 null pointer (ids only when idCount > 0), a value not finite or
   negative, normal length <= 1e-9. */
KV_RENDERER_API int kv_renderer_sight_lines_attached(KvRenderer* renderer, const float plane[4], float a,
                                                     float b, float c, float d, const uint32_t* ids,
                                                     size_t idCount, size_t maxSegments,
                                                     SightSegmentsCallback callback, void* user);

/* kv_renderer_sight_lines_attached with d = b. */
KV_RENDERER_API int kv_renderer_sight_lines_near(KvRenderer* renderer, const float plane[4], float a, float b,
                                                 float c, const uint32_t* ids, size_t idCount,
                                                 size_t maxSegments, SightSegmentsCallback callback,
                                                 void* user);

/* Searches a viewing direction from which the listed objects are unobstructed; yaw and pitch are read
   and, when a search ran, written; visibleFraction is written. The camera is not moved. 1 null pointer,
   idCount 0, yaw, pitch or radius not finite, radius <= 0; 2 none of the ids exists or no sample point
   of them remains. */
KV_RENDERER_API int kv_renderer_clear_view(KvRenderer* renderer, const uint32_t* ids, size_t idCount,
                                           float radius, float* yaw, float* pitch, float* visibleFraction);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* Natural alignment of the records that cross the interface. */
#ifdef __cplusplus
#define KV_RENDERER_STATIC_ASSERT(condition, message) static_assert(condition, message)
#else
#define KV_RENDERER_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif
KV_RENDERER_STATIC_ASSERT(sizeof(RendererConfig) == 24, "RendererConfig is 24 bytes");
KV_RENDERER_STATIC_ASSERT(offsetof(RendererConfig, width) == 8, "RendererConfig.width at 8");
KV_RENDERER_STATIC_ASSERT(offsetof(RendererConfig, height) == 12, "RendererConfig.height at 12");
KV_RENDERER_STATIC_ASSERT(offsetof(RendererConfig, backend) == 16, "RendererConfig.backend at 16");
KV_RENDERER_STATIC_ASSERT(sizeof(CameraState) == 48, "CameraState is six doubles");
KV_RENDERER_STATIC_ASSERT(offsetof(CameraState, distance) == 24, "CameraState.distance at 24");
KV_RENDERER_STATIC_ASSERT(offsetof(CameraState, pitch) == 40, "CameraState.pitch at 40");
KV_RENDERER_STATIC_ASSERT(sizeof(SnapResult) == 72, "SnapResult is 72 bytes");
KV_RENDERER_STATIC_ASSERT(offsetof(SnapResult, kind) == 4, "SnapResult.kind at 4");
KV_RENDERER_STATIC_ASSERT(offsetof(SnapResult, point) == 8, "SnapResult.point at 8");
KV_RENDERER_STATIC_ASSERT(offsetof(SnapResult, normal) == 20, "SnapResult.normal at 20");
KV_RENDERER_STATIC_ASSERT(offsetof(SnapResult, edgeStart) == 32, "SnapResult.edgeStart at 32");
KV_RENDERER_STATIC_ASSERT(offsetof(SnapResult, edgeEnd) == 44, "SnapResult.edgeEnd at 44");
KV_RENDERER_STATIC_ASSERT(offsetof(SnapResult, circleCentre) == 56, "SnapResult.circleCentre at 56");
KV_RENDERER_STATIC_ASSERT(offsetof(SnapResult, circleRadius) == 68, "SnapResult.circleRadius at 68");
KV_RENDERER_STATIC_ASSERT(sizeof(RendererResult) == 4, "RendererResult is 32 bits");
#undef KV_RENDERER_STATIC_ASSERT

#endif /* KV_RENDERER_H */
