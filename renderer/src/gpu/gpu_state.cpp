#include "gpu/gpu_state.h"

#include <backend/PixelBufferDescriptor.h>
#include <filament/Box.h>
#include <filament/IndexBuffer.h>
#include <filament/MaterialInstance.h>
#include <filament/RenderableManager.h>
#include <filament/VertexBuffer.h>
#include <filament/Viewport.h>
#include <math/vec3.h>
#include <math/vec4.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gpu/engine_start.h"
#include "gpu/material_package.h"

namespace kvr::detail {

using filament::math::float3;
using filament::math::float4;

namespace {

// Clear colour of every frame.
constexpr float4 kClearColour{0.1f, 0.12f, 0.15f, 1.0f};
// Multisampling as the view asks for it; Mesa's software driver without post-processing draws the
// same pixels with it as without.
constexpr uint8_t kSampleCount = 4;
// Bytes of buffer copies handed to the engine in one go before it is made to consume them.
constexpr size_t kUploadBatchBytes = size_t(8) << 20;
// Smallest half extent of a renderable's box per axis, so flat objects are not culled away.
constexpr float kMinHalfExtent = 1e-4f;

filament::SwapChain* makeSwapChain(filament::Engine& engine, uint64_t nativeWindow, uint32_t width,
                                   uint32_t height) {
    if (nativeWindow != 0) {
        // The GLX platform takes the X11 window id itself as its native window.
        return engine.createSwapChain(reinterpret_cast<void*>(static_cast<uintptr_t>(nativeWindow)));
    }
    return engine.createSwapChain(width, height);
}

void setViewport(GpuState& gpu, uint32_t width, uint32_t height) {
    gpu.view->setViewport(filament::Viewport{0, 0, width, height});
}

// Buffer copies handed to the engine. They are allocated with malloc so that an allocation failure is
// a null pointer (the upload then waits for a later frame) and freed by the engine once uploaded.
void* copyBuffer(const void* data, size_t size) {
    void* copy = std::malloc(std::max<size_t>(size, 1));
    if (copy != nullptr && size > 0) std::memcpy(copy, data, size);
    return copy;
}

void freeBuffer(void* buffer, size_t, void*) {
    std::free(buffer);
}

filament::backend::BufferDescriptor handOver(void* copy, size_t size) {
    return filament::backend::BufferDescriptor(copy, size, &freeBuffer);
}

}  // namespace

// One frame's read-back: the engine writes into `staging`, never into the caller's buffer. When the
// caller stops waiting, the record is abandoned and the completion callback frees it instead.
struct PendingReadBack {
    std::vector<uint8_t> staging;
    bool done = false;
    bool abandoned = false;
};

namespace {

void onReadBackDone(void*, size_t, void* user) {
    auto* readBack = static_cast<PendingReadBack*>(user);
    if (readBack->abandoned) {
        delete readBack;
        return;
    }
    readBack->done = true;
}

}  // namespace

GpuState::GpuState() = default;
GpuState::~GpuState() = default;

std::unique_ptr<GpuState> createGpuState(uint64_t nativeWindow, uint32_t width, uint32_t height,
                                         uint32_t backend) {
    auto gpu = std::make_unique<GpuState>();
    gpu->engine.reset(startEngine(backend));
    if (!gpu->engine) return nullptr;
    filament::Engine* engine = gpu->engine.get();

    gpu->headless = nativeWindow == 0;
    gpu->swapChain = {engine, makeSwapChain(*engine, nativeWindow, width, height)};
    if (!gpu->swapChain) return nullptr;
    gpu->renderer = {engine, engine->createRenderer()};
    gpu->scene = {engine, engine->createScene()};
    gpu->view = {engine, engine->createView()};
    gpu->camera.create(engine);
    if (!gpu->renderer || !gpu->scene || !gpu->view || gpu->camera.camera() == nullptr) return nullptr;

    gpu->material = {
        engine, filament::Material::Builder().package(kv_flat_package, kv_flat_package_size).build(*engine)};
    if (!gpu->material) return nullptr;
    uploadSectionPlanes(*gpu, SectionPlanes{});

    filament::Renderer::ClearOptions clear;
    clear.clearColor = kClearColour;
    clear.clear = true;
    clear.discard = true;
    gpu->renderer->setClearOptions(clear);

    filament::View& view = *gpu->view.get();
    view.setScene(gpu->scene.get());
    view.setCamera(gpu->camera.camera());
    setViewport(*gpu, width, height);
    // Without post-processing the read-back colours are exactly what the material wrote.
    view.setPostProcessingEnabled(false);
    view.setSampleCount(kSampleCount);
    return gpu;
}

void replaceSwapChain(GpuState& gpu, uint64_t nativeWindow, uint32_t width, uint32_t height) {
    gpu.swapChain.reset();
    // The old surface may still be in use by submitted work.
    gpu.engine->flushAndWait();
    gpu.headless = nativeWindow == 0;
    gpu.swapChain = {gpu.engine.get(), makeSwapChain(*gpu.engine, nativeWindow, width, height)};
    setViewport(gpu, width, height);
}

void resizeOutput(GpuState& gpu, uint32_t width, uint32_t height) {
    if (gpu.headless) {
        gpu.swapChain.reset();
        gpu.swapChain = {gpu.engine.get(), gpu.engine->createSwapChain(width, height)};
    }
    setViewport(gpu, width, height);
}

void uploadSectionPlanes(GpuState& gpu, const SectionPlanes& planes) {
    const auto values = sectionPlaneUniform(planes);
    float4 uniform[kMaxSectionPlanes];
    for (size_t i = 0; i < kMaxSectionPlanes; ++i) {
        uniform[i] = float4{values[4 * i], values[4 * i + 1], values[4 * i + 2], values[4 * i + 3]};
    }
    gpu.material->getDefaultInstance()->setParameter("sectionPlanes", uniform, kMaxSectionPlanes);
}

void placeCamera(GpuState& gpu, const ViewState& state, const ClipRange& clip, uint32_t width,
                 uint32_t height) {
    filament::Camera& camera = *gpu.camera.camera();
    camera.setProjection(state.fovDegrees, double(width) / double(height), clip.nearDistance,
                         clip.farDistance, filament::Camera::Fov::VERTICAL);
    const Vec3 eye = eyePosition(state);
    const Vec3 up = cameraBasis(state.yaw, state.pitch).up;
    camera.lookAt(float3{float(eye.x), float(eye.y), float(eye.z)},
                  float3{float(state.target.x), float(state.target.y), float(state.target.z)},
                  float3{float(up.x), float(up.y), float(up.z)});
}

bool drawFrame(GpuState& gpu) {
    // A refused frame is skipped entirely; the engine has already flushed its queues (and run their
    // callbacks) while deciding.
    if (!gpu.renderer->beginFrame(gpu.swapChain.get())) return false;
    gpu.renderer->render(gpu.view.get());
    gpu.renderer->endFrame();
    return true;
}

bool drawAndReadFrame(GpuState& gpu, uint32_t width, uint32_t height, void* pixels, int maxPasses) {
    std::unique_ptr<PendingReadBack> readBack =
        gpu.spareReadBack ? std::move(gpu.spareReadBack) : std::make_unique<PendingReadBack>();
    const size_t byteCount = size_t(width) * height * 4;
    readBack->staging.resize(byteCount);
    readBack->done = false;
    readBack->abandoned = false;

    // The frame is drawn even when the engine would rather skip it: the caller needs pixels now, and
    // the bounded wait below reports a copy that does not come.
    gpu.renderer->beginFrame(gpu.swapChain.get());
    gpu.renderer->render(gpu.view.get());
    filament::backend::PixelBufferDescriptor descriptor(
        readBack->staging.data(), byteCount, filament::backend::PixelDataFormat::RGBA,
        filament::backend::PixelDataType::UBYTE, 1, 0, 0, 0, &onReadBackDone, readBack.get());
    gpu.renderer->readPixels(0, 0, width, height, std::move(descriptor));
    gpu.renderer->endFrame();

    // The completion callback runs on this thread while the engine flushes its queues.
    for (int pass = 0; pass < maxPasses && !readBack->done; ++pass) {
        gpu.engine->flushAndWait();
    }
    if (!readBack->done) {
        // The engine still owns the staging buffer; its callback frees the record when it comes.
        readBack->abandoned = true;
        readBack.release();
        return false;
    }
    std::memcpy(pixels, readBack->staging.data(), byteCount);
    gpu.spareReadBack = std::move(readBack);
    return true;
}

namespace {

void releaseRenderable(GpuState& gpu, RenderableGpu& renderable) {
    filament::Engine& engine = *gpu.engine;
    if (renderable.entity != 0) {
        const utils::Entity entity = utils::Entity::import(int32_t(renderable.entity));
        if (renderable.inScene) gpu.scene->remove(entity);
        engine.destroy(entity);
        utils::EntityManager::get().destroy(entity);
    }
    if (renderable.vertexBuffer != nullptr) engine.destroy(renderable.vertexBuffer);
    if (renderable.indexBuffer != nullptr) engine.destroy(renderable.indexBuffer);
    renderable = RenderableGpu{};
}

// Builds buffers, entity and renderable from copies made with copyBuffer, which the engine frees.
// Buffer 0: float3 positions (stride 12); buffer 1: normalised ubyte4 colours (stride 4); 32-bit
// indices; one triangle-list primitive with the material's default instance, no shadows, culled by
// its box.
void buildRenderable(GpuState& gpu, RenderableGpu& renderable, void* positions, void* colours, void* indices,
                     uint32_t vertexCount, uint32_t indexCount, const FloatBox& box) {
    using namespace filament;
    Engine& engine = *gpu.engine;
    VertexBuffer* vertexBuffer =
        VertexBuffer::Builder()
            .vertexCount(vertexCount)
            .bufferCount(2)
            .attribute(VertexAttribute::POSITION, 0, VertexBuffer::AttributeType::FLOAT3, 0, 12)
            .attribute(VertexAttribute::COLOR, 1, VertexBuffer::AttributeType::UBYTE4, 0, 4)
            .normalized(VertexAttribute::COLOR)
            .build(engine);
    vertexBuffer->setBufferAt(engine, 0, handOver(positions, size_t(vertexCount) * 12));
    vertexBuffer->setBufferAt(engine, 1, handOver(colours, size_t(vertexCount) * 4));
    IndexBuffer* indexBuffer =
        IndexBuffer::Builder().indexCount(indexCount).bufferType(IndexBuffer::IndexType::UINT).build(engine);
    indexBuffer->setBuffer(engine, handOver(indices, size_t(indexCount) * 4));

    float3 centre, half;
    for (int axis = 0; axis < 3; ++axis) {
        centre[axis] = (box.min[axis] + box.max[axis]) / 2.0f;
        half[axis] = std::max((box.max[axis] - box.min[axis]) / 2.0f, kMinHalfExtent);
    }
    const utils::Entity entity = utils::EntityManager::get().create();
    RenderableManager::Builder(1)
        .boundingBox(Box{centre, half})
        .material(0, gpu.material->getDefaultInstance())
        .geometry(0, RenderableManager::PrimitiveType::TRIANGLES, vertexBuffer, indexBuffer, 0, indexCount)
        .culling(true)
        .castShadows(false)
        .receiveShadows(false)
        .build(engine, entity);

    renderable.entity = uint32_t(utils::Entity::smuggle(entity));
    renderable.vertexBuffer = vertexBuffer;
    renderable.indexBuffer = indexBuffer;
    renderable.inScene = false;
}

void putInScene(GpuState& gpu, RenderableGpu& renderable, bool wanted) {
    const bool belongs = wanted && renderable.entity != 0;
    if (belongs == renderable.inScene) return;
    const utils::Entity entity = utils::Entity::import(int32_t(renderable.entity));
    if (belongs) {
        gpu.scene->addEntity(entity);
    } else {
        gpu.scene->remove(entity);
    }
    renderable.inScene = belongs;
}

}  // namespace

void releaseHelperMesh(GpuState& gpu, SceneState& scene) {
    releaseRenderable(gpu, scene.helperGpu);
}

bool replaceHelperMesh(GpuState& gpu, SceneState& scene, const float* xyz, const uint32_t* rgba8,
                       uint32_t vertexCount, const uint32_t* indices, uint32_t indexCount,
                       const FloatBox& box) {
    void* positions = copyBuffer(xyz, size_t(vertexCount) * 12);
    void* colours = copyBuffer(rgba8, size_t(vertexCount) * 4);
    void* indexCopy = copyBuffer(indices, size_t(indexCount) * 4);
    if (positions == nullptr || colours == nullptr || indexCopy == nullptr) {
        std::free(positions);
        std::free(colours);
        std::free(indexCopy);
        return false;
    }
    releaseRenderable(gpu, scene.helperGpu);
    buildRenderable(gpu, scene.helperGpu, positions, colours, indexCopy, vertexCount, indexCount, box);
    putInScene(gpu, scene.helperGpu, true);
    return true;
}

void flushDirtyChunks(GpuState& gpu, SceneState& scene) {
    for (RenderableGpu& retired : scene.retiredRenderables) releaseRenderable(gpu, retired);
    scene.retiredRenderables.clear();

    size_t handedOver = 0;  // bytes of copies the engine has not consumed yet
    for (const uint32_t chunkNumber : scene.dirtyChunks) {
        MeshChunk& chunk = scene.chunks[chunkNumber];
        chunk.queued = false;
        const size_t vertexCount = chunk.vertexCount();
        const size_t indexCount = chunk.indices.size();
        // The engine frees each copy once it has uploaded it. Letting it catch up every few chunks
        // keeps the copies of a large batch (a whole model's chunks after a load) from all being alive
        // at once; the heap then reuses the same memory for the next ones instead of growing by the
        // size of the model.
        if (handedOver >= kUploadBatchBytes) {
            gpu.engine->flushAndWait();
            handedOver = 0;
        }
        handedOver += vertexCount * 16 + indexCount * 4;
        if (chunk.geometryDirty) {
            releaseRenderable(gpu, chunk.gpu);
            void* positions = copyBuffer(chunk.positions.data(), vertexCount * 12);
            void* colours = std::malloc(std::max<size_t>(vertexCount * 4, 1));
            void* indices = std::malloc(std::max<size_t>(indexCount * 4, 1));
            if (positions == nullptr || colours == nullptr || indices == nullptr) {
                std::free(positions);
                std::free(colours);
                std::free(indices);
                continue;
            }
            writeVertexColours(chunk, static_cast<uint8_t*>(colours));
            writeMaskedIndices(chunk, static_cast<uint32_t*>(indices));
            buildRenderable(gpu, chunk.gpu, positions, colours, indices, uint32_t(vertexCount),
                            uint32_t(indexCount), chunk.bounds);
        } else {
            if (chunk.indicesDirty && chunk.gpu.indexBuffer != nullptr) {
                void* indices = std::malloc(std::max<size_t>(indexCount * 4, 1));
                if (indices == nullptr) continue;
                writeMaskedIndices(chunk, static_cast<uint32_t*>(indices));
                chunk.gpu.indexBuffer->setBuffer(*gpu.engine, handOver(indices, indexCount * 4));
            }
            if (chunk.coloursDirty && chunk.gpu.vertexBuffer != nullptr) {
                void* colours = std::malloc(std::max<size_t>(vertexCount * 4, 1));
                if (colours == nullptr) continue;
                writeVertexColours(chunk, static_cast<uint8_t*>(colours));
                chunk.gpu.vertexBuffer->setBufferAt(*gpu.engine, 1, handOver(colours, vertexCount * 4));
            }
        }
        chunk.geometryDirty = false;
        chunk.indicesDirty = false;
        chunk.coloursDirty = false;
        putInScene(gpu, chunk.gpu, chunk.visibleCount > 0);
    }
    scene.dirtyChunks.clear();
}

void releaseSceneGpu(GpuState& gpu, SceneState& scene) {
    for (RenderableGpu& retired : scene.retiredRenderables) releaseRenderable(gpu, retired);
    scene.retiredRenderables.clear();
    for (MeshChunk& chunk : scene.chunks) releaseRenderable(gpu, chunk.gpu);
    releaseRenderable(gpu, scene.helperGpu);
}

}  // namespace kvr::detail
