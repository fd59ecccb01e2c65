#pragma once

// The viewport plug-in's only export. The host calls it once, on the UI thread, with the engine's
// registrar for the name "QuorvanelViewportPluginCApi". It creates the plug-in, which serves the method
// channel "quorvanel/viewport" (3-D viewports rendered on threads of their own, shown as textures),
// and hands it to the registrar, which owns it until the engine is destroyed. Reports no failure.

#include <embedding/plugin_registrar.h>

#if defined(QUORVANEL_VIEWPORT_PLUGIN_BUILDING)
#define QUORVANEL_VIEWPORT_PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define QUORVANEL_VIEWPORT_PLUGIN_EXPORT
#endif

extern "C" QUORVANEL_VIEWPORT_PLUGIN_EXPORT void QuorvanelViewportPluginCApiRegisterWithRegistrar(
    EmbeddingPluginRegistrarRef registrar);
