// The engine objects of one renderer and the operations that touch them. Only this layer includes
// Filament; everything it draws comes from the CPU state in renderer_state.h.
#pragma once

#include <filament/Camera.h>
#include <filament/Engine.h>
#include <filament/Material.h>
#include <filament/Renderer.h>
#include <filament/Scene.h>
#include <filament/SwapChain.h>
#include <filament/View.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "camera_rig.h"
#include "gpu/engine_objects.h"
#include "scene_state.h"
#include "section_planes.h"

namespace kvr::detail {

struct PendingReadBack;

struct GpuState {
    GpuState();
    ~GpuState();
    GpuState(const GpuState&) = delete;
    GpuState& operator=(const GpuState&) = delete;

    // Declared so that destruction, in reverse order, follows what the engine needs: the view, scene,
    // engine renderer and material go first, then the camera, the swap chain and last the engine.
    // Renderables (chunks, helper mesh) are released explicitly before any of these.
    EngineHandle engine;
    EngineObject<filament::SwapChain> swapChain;
    CameraEntity camera;
    EngineObject<filament::Material> material;
    EngineObject<filament::Renderer> renderer;
    EngineObject<filament::Scene> scene;
    EngineObject<filament::View> view;

    bool headless = true;  // the swap chain is off-screen
    // A read-back buffer kept for the next frame once its copy arrived.
    std::unique_ptr<PendingReadBack> spareReadBack;
};

// Builds every engine object of a renderer: engine on `backend`, swap chain (window or off-screen of
// width x height), engine renderer, scene, view, camera, material, clear options and view options.
// Null when any step fails; nothing built survives then.
std::unique_ptr<GpuState> createGpuState(uint64_t nativeWindow, uint32_t width, uint32_t height,
                                         uint32_t backend);

// Replaces the swap chain: the window, or an off-screen surface of width x height when nativeWindow
// is 0. Waits for the engine to finish outstanding work before the new one is made.
void replaceSwapChain(GpuState& gpu, uint64_t nativeWindow, uint32_t width, uint32_t height);

// New viewport size; an off-screen swap chain is remade at that size, a window one follows its window.
void resizeOutput(GpuState& gpu, uint32_t width, uint32_t height);

// Writes the six planes into the material's parameter.
void uploadSectionPlanes(GpuState& gpu, const SectionPlanes& planes);

// Places the engine camera: perspective with the state's vertical view angle, the viewport's aspect
// ratio and the given planes; look-at from the eye to the target with the basis' up vector.
void placeCamera(GpuState& gpu, const ViewState& state, const ClipRange& clip, uint32_t width,
                 uint32_t height);

// Draws one frame into the swap chain; false when the engine skipped the frame.
bool drawFrame(GpuState& gpu);

// Flush-and-wait passes after which a read-back that has not arrived is given up.
inline constexpr int kReadBackPasses = 100;

// Draws one frame and copies it into `pixels` (width x height x 4 bytes, RGBA8, rows packed, first row
// at the top). The engine reads into a staging buffer of the renderer; only a copy that arrives within
// `maxPasses` flush-and-wait passes is copied to `pixels`. Returns false otherwise: `pixels` is then
// never written, even when the copy completes later.
bool drawAndReadFrame(GpuState& gpu, uint32_t width, uint32_t height, void* pixels,
                      int maxPasses = kReadBackPasses);

// Uploads every queued chunk: a chunk whose geometry changed gets new buffers and a new renderable, one
// whose masking or colours changed gets a new index or colour buffer; then each renderable is put into
// or taken out of the engine scene according to whether anything in it is visible. Renderables of
// emptied chunks are released first. A chunk whose buffer copies cannot be allocated keeps its marks,
// has no renderable and is rebuilt the next time it is queued.
void flushDirtyChunks(GpuState& gpu, SceneState& scene);

// Releases every renderable of the scene (chunks, retired chunks, helper mesh) while the engine exists.
void releaseSceneGpu(GpuState& gpu, SceneState& scene);

// Replaces the helper mesh's renderable with new geometry (already validated): vertexCount positions
// (three floats each), colours (four bytes each), indexCount indices, and its box. False when a copy
// could not be allocated; the old helper mesh then stays.
bool replaceHelperMesh(GpuState& gpu, SceneState& scene, const float* xyz, const uint32_t* rgba8,
                       uint32_t vertexCount, const uint32_t* indices, uint32_t indexCount,
                       const FloatBox& box);

// Removes the helper mesh's renderable.
void releaseHelperMesh(GpuState& gpu, SceneState& scene);

}  // namespace kvr::detail
