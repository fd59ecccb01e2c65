/*
 * C entry point: turns the registrar reference into a registrar and, unless that gives null, adds
 * a new viewport plug-in bound to it.
 */
#include <quorvanel_viewport_plugin/quorvanel_viewport_plugin_c_api.h>

#include "quorvanel_viewport_plugin.h"

extern "C" void QuorvanelViewportPluginCApiRegisterWithRegistrar(EmbeddingPluginRegistrarRef ref) {
    embedding::PluginRegistrar* registrar = embedding::PluginRegistrar::FromRef(ref);
    if (!registrar) return;
    registrar->AddPlugin(std::make_unique<quorvanel::QuorvanelViewportPlugin>(registrar));
}
