#include "main/quorvanel_app.h"

#include <embedding/app_entry.h>
#include <model_import/find_importer.h>
#include <viewport/viewport_channel.h>

#include <QDir>
#include <QVBoxLayout>

#include "main/app_support_folder.h"
#include "main/placeholder_services.h"
#include "main/sample_package.h"
#include "main/sign_in_gate.h"
#include "main/update_host.h"
#include "main/viewer_screen.h"
#include "main/worker_task.h"

namespace qv {

namespace {

QCoro::Task<QString> extractSampleOffThread(QString assetFolder) {
    const QString support = appSupportDirectory();
    std::function<QString()> copy = [assetFolder, support] {
        return extractSamplePackage(assetFolder, support);
    };
    co_return co_await runInWorker(std::move(copy));
}

QCoro::Task<std::shared_ptr<ModelLibrary>> makePlaceholderLibrary() {
    const QString root = QDir(appSupportDirectory()).filePath(QStringLiteral("models"));
    co_return std::make_shared<PlaceholderModelLibrary>(root);
}

}  // namespace

std::optional<QString> initialPathOf(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.front().empty()) return std::nullopt;
    return QString::fromStdString(arguments.front());
}

ViewerServices makeAppServices(embedding::AppContext& context, QWidget* dialogParent) {
    ViewerServices services;
    embedding::BinaryMessenger* messenger = context.messenger();
    services.makeController = [messenger](int width, int height) {
        return QuorVanelViewportController::create(makeMessengerViewportChannel(messenger), width, height);
    };
    const QString assetFolder = QString::fromStdString(context.asset_folder().string());
    // Plain lambdas that start free coroutines: a coroutine lambda's captures would live in the
    // std::function, not in the coroutine's frame.
    services.extractSample = [assetFolder] { return extractSampleOffThread(assetFolder); };
    services.makeLibrary = [] { return makePlaceholderLibrary(); };
    services.findImporter = [] { return findImporter(); };
    services.openDialog = std::make_shared<PlaceholderOpenModelDialog>(dialogParent);
    services.folderFiles = std::make_shared<PlaceholderModelFolderFiles>();
    services.makeFloorGrid = placeholderFloorGrid;
    services.bowAxisOf = placeholderBowAxis;
    services.openGuide = placeholderOpenGuide;
    return services;
}

std::unique_ptr<QWidget> makeQuorVanelApp(embedding::AppContext& context,
                                          std::optional<QString> initialPath) {
    auto root = std::make_unique<QWidget>();
    root->setObjectName(QStringLiteral("quorvanel-app"));
    root->setWindowTitle(QStringLiteral("Quenmoor"));
    auto viewer = std::make_unique<ViewerScreen>(std::move(initialPath), makeAppServices(context, root.get()),
                                                 context.texture_registrar());
    auto gate = std::make_unique<SignInGate>(std::move(viewer), QString::fromLatin1(kAppVersion));
    auto* host = new UpdateHost(std::move(gate));
    auto* layout = new QVBoxLayout(root.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(host);
    return root;
}

}  // namespace qv
