// The renderer's CPU scene: everything it draws and every query reads.
#pragma once

#include <cstdint>

#include "camera_rig.h"

namespace filament {
class VertexBuffer;
class IndexBuffer;
}  // namespace filament

namespace kvr::detail {

// The engine objects of one renderable (a chunk or the helper mesh). Owned through the renderer's
// engine; released by the GPU layer.
struct RenderableGpu {
    uint32_t entity = 0;  // the renderable's entity id; 0 when it has none
    filament::VertexBuffer* vertexBuffer = nullptr;
    filament::IndexBuffer* indexBuffer = nullptr;
    bool inScene = false;
};

struct SceneState {
    // The single helper mesh (an overlay such as the floor grid): only its box is kept on the CPU, for
    // the far plane. It takes no part in picking, queries, visible bounds or framing.
    bool helperPresent = false;
    FloatBox helperBox;
    RenderableGpu helperGpu;
};

}  // namespace kvr::detail
