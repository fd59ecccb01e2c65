#include "main/quorvanel_app.h"

#include <embedding/app_entry.h>
#include <model_import/find_importer.h>
#include <model_import/local_model_library.h>
#include <sign_in_gate/sign_in_gate.h>
#include <updater/update_settings.h>
#include <viewport/viewport_channel.h>
#include <worker/worker_task.h>

#include <QDir>
#include <QGridLayout>
#include <QVBoxLayout>
#include <cstdio>

#include "main/app_support_folder.h"
#include "main/clash_tab.h"
#include "main/layer_list_slot.h"
#include "main/page_stack.h"
#include "main/library_open_dialog.h"
#include "main/naming_services.h"
#include "main/sample_package.h"
#include "main/update_host.h"
#include "main/viewer_screen.h"

namespace qv {

namespace {

QCoro::Task<QString> extractSampleOffThread(QString assetFolder) {
    const QString support = appSupportDirectory();
    std::function<QString()> copy = [assetFolder, support] {
        return extractSamplePackage(assetFolder, support);
    };
    co_return co_await workerTask(std::move(copy));
}

// The library in the support folder, with the models of an older library location moved in first.
QCoro::Task<std::shared_ptr<ModelLibrary>> makeLocalLibrary() {
    const QString root = appSupportDirectory() + QStringLiteral("/models");
    auto library = std::make_shared<LocalModelLibrary>(root);
    if (const std::optional<QString> legacy = LocalModelLibrary::legacyWindowsRoot())
        co_await library->adoptLegacy(*legacy);
    std::shared_ptr<ModelLibrary> made = library;
    co_return made;
}

}  // namespace

std::shared_ptr<Updater> releaseUpdater() {
    static const std::shared_ptr<Updater> updater = []() -> std::shared_ptr<Updater> {
        std::string problem;
        const std::optional<UpdateSettings> settings = UpdateSettings::load(&problem);
        if (!settings) {
            std::fprintf(stderr, "quenmoor app: no updates: %s\n", problem.c_str());
            return nullptr;
        }
        UpdaterOptions options;
        try {
            options.dataFolder = appSupportDirectory().toStdString();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "quenmoor app: no updates: %s\n", error.what());
            return nullptr;
        }
        return std::make_shared<Updater>(settings->versionFile(), QString::fromLatin1(kAppVersion),
                                         settings->releaseKey, std::move(options));
    }();
    return updater;
}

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
    services.makeLibrary = [] { return makeLocalLibrary(); };
    services.findImporter = [] { return findImporter(); };
    services.fileDialogs = makeChannelFileDialogs(messenger);
    services.openDialog = std::make_shared<WidgetOpenModelDialog>(dialogParent, services.fileDialogs);
    // Of the files kept beside a model part naming is applied here; measurements and saved views are
    // kept by the screen's state, the notes by the viewer's notes.
    services.folderFiles = std::make_shared<PlaceholderModelFolderFiles>();
    services.namingDialogs = makePartNamingDialogs(dialogParent);
    services.makeFloorGrid = [](const BoundsMm& box) { return FloorGrid::around(box.min, box.max); };
    services.referenceDialogs = makeShipReferenceDialogs(dialogParent);
    services.clashRunner = makeClashRunner();
    services.clashDialogs = makeClashTestDialogs(dialogParent);
    return services;
}

std::unique_ptr<QWidget> makeQuorVanelApp(embedding::AppContext& context,
                                          std::optional<QString> initialPath) {
    auto root = std::make_unique<QWidget>();
    root->setObjectName(QStringLiteral("quorvanel-app"));
    root->setWindowTitle(QStringLiteral("Quenmoor"));
    QWidget* dialogParent = root.get();
    // A new page stack and viewer for every session: signing out destroys them with every open page.
    SignInGate::ChildFactory makeViewer = [&context, dialogParent,
                                           initialPath]() -> std::unique_ptr<QWidget> {
        auto page = std::make_unique<QWidget>();
        page->setObjectName(QStringLiteral("viewer-page"));
        ViewerServices services = makeAppServices(context, dialogParent);
        auto navigator = std::make_shared<PageStackNavigator>();
        services.navigator = navigator;
        auto* viewer = new ViewerScreen(initialPath, std::move(services), context.texture_registrar());
        viewer->addNamingMenuItems();
        auto* layout = new QGridLayout(page.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(viewer, 0, 0);
        // The layer list fills the model panel's layers tab.
        addLayerList(*viewer);
        // The clash tab fills the model panel's clashes tab.
        addClashTab(*viewer);
        // Pages (the guide) lie over the viewer, under the update host.
        auto pages = std::make_unique<PageStack>(std::move(page));
        navigator->attach(pages.get());
        return pages;
    };
    SignInGate::Setup setup;
    setup.supportFolder = [] { return appSupportDirectory(); };
    auto gate = std::make_unique<SignInGate>(std::move(makeViewer), QString::fromLatin1(kAppVersion),
                                             std::move(setup));
    auto* host = new UpdateHost(releaseUpdater(), std::move(gate));
    auto* layout = new QVBoxLayout(root.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(host);
    return root;
}

}  // namespace qv
