#pragma once

namespace embedding {
class Engine;
}

namespace quorvanel_host {

// Registers the host's plug-ins with the engine: the file-dialog plug-in first, then the viewport
// plug-in, each with the engine's registrar for its name.
void RegisterHostPlugins(embedding::Engine* engine);

}  // namespace quorvanel_host
