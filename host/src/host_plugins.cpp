/*
 * Registers the file-dialog plug-in and, only when built with the viewport plug-in, that one after
 * it, each through the engine's registrar for its name.
 */
#include "host_plugins.h"

#include <embedding/engine.h>
#include <file_dialog_plugin/file_dialog_plugin.h>

#if defined(QV_HOST_HAVE_VIEWPORT_PLUGIN)
#include <quorvanel_viewport_plugin/quorvanel_viewport_plugin_c_api.h>
#endif

namespace quorvanel_host {

void RegisterHostPlugins(embedding::Engine* engine) {
    FileDialogPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin("FileDialogPlugin"));
#if defined(QV_HOST_HAVE_VIEWPORT_PLUGIN)
    QuorvanelViewportPluginCApiRegisterWithRegistrar(
        engine->GetRegistrarForPlugin("QuorvanelViewportPluginCApi"));
#endif
}

}  // namespace quorvanel_host
