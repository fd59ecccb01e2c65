// Move-only owners of Filament objects: each destroys its object through the engine that made it.
// The engine itself must outlive every owner.
#pragma once

#include <filament/Camera.h>
#include <filament/Engine.h>
#include <utils/Entity.h>
#include <utils/EntityManager.h>

#include <memory>
#include <utility>

namespace kvr::detail {

// Engine::destroy takes the address of a pointer, so it is given the address of this call's local
// copy and the caller's pointer is left as it was.
struct EngineDestroyer {
    void operator()(filament::Engine* engine) const noexcept { filament::Engine::destroy(&engine); }
};
using EngineHandle = std::unique_ptr<filament::Engine, EngineDestroyer>;

// One engine object (swap chain, renderer, scene, view, material, buffers).
template <class T>
class EngineObject {
public:
    EngineObject() = default;
    EngineObject(filament::Engine* engine, T* object) : engine_(engine), object_(object) {}
    ~EngineObject() { reset(); }
    // The engine pointer is copied and the object pointer is nulled in `other`, so only this owner
    // destroys the object.
    EngineObject(EngineObject&& other) noexcept
        : engine_(other.engine_), object_(std::exchange(other.object_, nullptr)) {}
    EngineObject& operator=(EngineObject&& other) noexcept {
        // On self-move, reset() would destroy the object and the exchange would then hand back a
        // pointer to it.
        if (this != &other) {
            reset();
            engine_ = other.engine_;
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    EngineObject(const EngineObject&) = delete;
    EngineObject& operator=(const EngineObject&) = delete;

    // Nulling after destroy makes a second reset or the destructor do nothing. A default-made
    // owner never uses its null engine.
    void reset() noexcept {
        if (object_ != nullptr) engine_->destroy(object_);
        object_ = nullptr;
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    filament::Engine* engine_ = nullptr;
    T* object_ = nullptr;
};

// An entity with a camera component: both are destroyed together.
class CameraEntity {
public:
    CameraEntity() = default;
    ~CameraEntity() { reset(); }
    CameraEntity(const CameraEntity&) = delete;
    CameraEntity& operator=(const CameraEntity&) = delete;

    // Any entity already held is released first, so a second create never leaks the first camera.
    void create(filament::Engine* engine) {
        reset();
        engine_ = engine;
        entity_ = utils::EntityManager::get().create();
        camera_ = engine_->createCamera(entity_);
    }
    // A null entity means nothing was created or it was already reset. The camera component goes
    // before its entity.
    void reset() noexcept {
        if (entity_.isNull()) return;
        engine_->destroyCameraComponent(entity_);
        utils::EntityManager::get().destroy(entity_);
        entity_ = {};
        camera_ = nullptr;
    }
    filament::Camera* camera() const { return camera_; }

private:
    filament::Engine* engine_ = nullptr;
    utils::Entity entity_;
    filament::Camera* camera_ = nullptr;
};

}  // namespace kvr::detail
