#include "engine_start.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <filament/Engine.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#if __has_include(<vulkan/vulkan.h>)
#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>
#define KV_HAVE_VULKAN_HEADERS 1
#endif

namespace kvr::detail {

using filament::backend::Backend;

namespace {

// A connection to the X display named by DISPLAY. An X server with no client left resets itself and
// refuses connections for a moment (Xvfb does so between two drawing tests), so a failed attempt is
// retried briefly when a display is named at all.
class DisplayConnection {
public:
    DisplayConnection() {
        if (std::getenv("DISPLAY") == nullptr) return;
        for (int attempt = 0; attempt < kAttempts && display_ == nullptr; ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(kRetryDelay);
            display_ = XOpenDisplay(nullptr);
        }
    }
    ~DisplayConnection() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    explicit operator bool() const { return display_ != nullptr; }

private:
    static constexpr int kAttempts = 20;
    static constexpr std::chrono::milliseconds kRetryDelay{25};
    Display* display_ = nullptr;
};

}  // namespace

#if defined(KV_HAVE_VULKAN_HEADERS)
namespace {

// The loader is opened for the probe only (the engine opens it again itself), so the library needs no
// link-time Vulkan dependency.
class VulkanLoader {
public:
    VulkanLoader() : library_(dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL)) {}
    ~VulkanLoader() {
        if (library_ != nullptr) dlclose(library_);
    }
    VulkanLoader(const VulkanLoader&) = delete;
    VulkanLoader& operator=(const VulkanLoader&) = delete;

    PFN_vkGetInstanceProcAddr getInstanceProcAddr() const {
        if (library_ == nullptr) return nullptr;
        return reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(library_, "vkGetInstanceProcAddr"));
    }

private:
    void* library_;
};

bool hasExtension(const std::vector<VkExtensionProperties>& extensions, const char* name) {
    for (const VkExtensionProperties& extension : extensions) {
        if (std::strcmp(extension.extensionName, name) == 0) return true;
    }
    return false;
}

}  // namespace

bool vulkanDeviceAvailable() {
    VulkanLoader loader;
    const PFN_vkGetInstanceProcAddr getProc = loader.getInstanceProcAddr();
    if (getProc == nullptr) return false;
    auto enumerateExtensions = reinterpret_cast<PFN_vkEnumerateInstanceExtensionProperties>(
        getProc(nullptr, "vkEnumerateInstanceExtensionProperties"));
    auto createInstance = reinterpret_cast<PFN_vkCreateInstance>(getProc(nullptr, "vkCreateInstance"));
    if (enumerateExtensions == nullptr || createInstance == nullptr) return false;

    uint32_t extensionCount = 0;
    if (enumerateExtensions(nullptr, &extensionCount, nullptr) != VK_SUCCESS) return false;
    std::vector<VkExtensionProperties> extensions(extensionCount);
    if (enumerateExtensions(nullptr, &extensionCount, extensions.data()) != VK_SUCCESS) return false;
    extensions.resize(extensionCount);
    // The engine's Linux platform asks for these; without them it cannot create its instance.
    std::vector<const char*> wanted = {"VK_KHR_surface"};
    for (const char* name : {"VK_KHR_xlib_surface", "VK_KHR_xcb_surface"}) {
        if (hasExtension(extensions, name)) wanted.push_back(name);
    }
    if (!hasExtension(extensions, "VK_KHR_surface") || wanted.size() < 2 ||
        !hasExtension(extensions, "VK_KHR_get_physical_device_properties2")) {
        return false;
    }

    VkApplicationInfo application{};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.apiVersion = VK_MAKE_VERSION(1, 0, 0);
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &application;
    info.enabledExtensionCount = uint32_t(wanted.size());
    info.ppEnabledExtensionNames = wanted.data();
    VkInstance instance = VK_NULL_HANDLE;
    if (createInstance(&info, nullptr, &instance) != VK_SUCCESS) return false;

    auto enumerateDevices =
        reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(getProc(instance, "vkEnumeratePhysicalDevices"));
    auto destroyInstance = reinterpret_cast<PFN_vkDestroyInstance>(getProc(instance, "vkDestroyInstance"));
    uint32_t deviceCount = 0;
    const bool found = enumerateDevices != nullptr &&
                       enumerateDevices(instance, &deviceCount, nullptr) == VK_SUCCESS && deviceCount > 0;
    if (destroyInstance != nullptr) destroyInstance(instance, nullptr);
    return found;
}
#else
bool vulkanDeviceAvailable() {
    return false;
}
#endif

filament::Engine* startEngine(uint32_t backend) {
    // Every back end of this engine build on Linux presents through X11, and the default resolves to
    // OpenGL (GLX), so a display is needed in every case. The connection stays open while the engine
    // starts, so that the server cannot reset between this check and the engine's own connection.
    if (backend > kBackendVulkan) return nullptr;  // Metal exists only on Apple platforms
    const DisplayConnection display;
    if (!display) return nullptr;
    if (backend == kBackendVulkan && !vulkanDeviceAvailable()) return nullptr;
    filament::Engine* engine = filament::Engine::create(static_cast<Backend>(backend));
    if (engine == nullptr) return nullptr;
    if (backend != kBackendDefault && backendNumber(*engine) != int(backend)) {
        filament::Engine::destroy(&engine);
        return nullptr;
    }
    return engine;
}

int backendNumber(const filament::Engine& engine) {
    switch (engine.getBackend()) {
        case Backend::OPENGL:
            return 1;
        case Backend::VULKAN:
            return 2;
        case Backend::METAL:
            return 3;
        default:
            return 0;
    }
}

}  // namespace kvr::detail
