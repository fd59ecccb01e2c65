#pragma once

// The renderer calls the plug-in makes, as a table of function pointers. The plug-in uses the
// kv_renderer functions through DefaultRendererApi(); tests put a recording stand-in in their place
// to drive every path without a display.

#include <cstddef>
#include <cstdint>

#include <kv_renderer.h>

namespace quorvanel::detail {

struct RendererApi {
  KvRenderer* (*create)(const RendererConfig* config);
  void (*destroy)(KvRenderer* renderer);
  int (*backend)(KvRenderer* renderer);
  int (*resize)(KvRenderer* renderer, uint32_t width, uint32_t height);
  int (*render_and_read)(KvRenderer* renderer, void* pixels, size_t byte_count);
  int (*animating)(KvRenderer* renderer);
  int (*remove_object)(KvRenderer* renderer, uint32_t id);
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
  void (*frame_all)(KvRenderer* renderer);
  void (*frame_sphere)(KvRenderer* renderer, float x, float y, float z, float radius);
  void (*set_transition)(KvRenderer* renderer, float seconds);
  int (*set_section_planes)(KvRenderer* renderer, const float* planes, size_t count);
  int (*pick)(KvRenderer* renderer, uint32_t x, uint32_t y, PickCallback callback, void* user);
};

// The table of the real kv_renderer functions.
const RendererApi& DefaultRendererApi();

}  // namespace quorvanel::detail
