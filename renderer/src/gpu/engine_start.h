// Starting a Filament engine on a requested back end without letting the engine end the process.
// Filament 1.9 on Linux draws through X11 only: its GLX platform ends the process when no X display
// can be opened, and its Vulkan driver throws on its own thread (which also ends the process) when no
// Vulkan device exists. Both are checked here before the engine is asked.
#pragma once

#include <cstdint>

namespace filament {
class Engine;
}

namespace kvr::detail {

// Back end numbers of the C interface: 0 engine default, 1 OpenGL, 2 Vulkan, 3 Metal.
inline constexpr uint32_t kBackendDefault = 0;
inline constexpr uint32_t kBackendOpenGL = 1;
inline constexpr uint32_t kBackendVulkan = 2;
inline constexpr uint32_t kBackendMetal = 3;

// True when the Vulkan loader finds an instance with the X11 surface extensions and a physical device.
bool vulkanDeviceAvailable();

// A new engine running `backend`, or null when it cannot start here or, for a non-zero request, runs
// another back end than the one asked for. Destroy it with filament::Engine::destroy.
filament::Engine* startEngine(uint32_t backend);

// The engine's back end as a C-interface number (1, 2 or 3; 0 for anything else).
int backendNumber(const filament::Engine& engine);

}  // namespace kvr::detail
