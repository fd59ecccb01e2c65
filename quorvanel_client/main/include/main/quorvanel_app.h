#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "main/viewer_services.h"
#include "updater/release_version.h"

namespace embedding {
class AppContext;
}

namespace qv {

class Updater;

// The services of the running app: the viewport over the engine's messenger, the sample from the
// asset folder, the import tool beside the program, the host's file dialogs, and the stand-ins of
// what is not built yet. `dialogParent` is where the open dialog appears.
ViewerServices makeAppServices(embedding::AppContext& context, QWidget* dialogParent);

// The app's root: the update host around the sign-in gate, which shows the sign-in form until a
// session is held and then a new page stack over a new viewer screen, which opens `initialPath`
// (none: the sample) once its viewport is ready. Titled "Quenmoor". `context` must outlive the root.
std::unique_ptr<QWidget> makeQuorVanelApp(embedding::AppContext& context, std::optional<QString> initialPath);

// The release updater, made on first use from the update settings (see UpdateSettings) for the
// current version; none when no update server is configured, so the app never checks.
std::shared_ptr<Updater> releaseUpdater();

// The initial path from the app's arguments: the first one; none without arguments or when it is
// empty (an argument that was not valid UTF-8). Later arguments are ignored.
std::optional<QString> initialPathOf(const std::vector<std::string>& arguments);

}  // namespace qv
