#include "viewer_fixture.h"

#include <qcoro/qcorosignal.h>
#include <shipgen/package_writer.h>
#include <shipgen/ship_model.h>

#include <QDir>
#include <QFile>
#include <QTimer>

namespace qv::testing {

// The steps run in a fixed order: replacement, hold, raise, failure. With both raise and failure
// set, a throwing raise wins.
QCoro::Task<QString> ScriptedImport::finish(OnReplace onReplace) {
    if (replaces) co_await onReplace(*replaces);
    if (hold) {
        QTimer tick;
        tick.start(5);
        // Each pass awaits one 5 ms timeout, which keeps the event loop running so cancel() can
        // set the flag.
        while (!cancelled) {
            auto ticked = qCoro(&tick, &QTimer::timeout);
            co_await ticked;
        }
        throw ImportFailure(QStringLiteral("İptal edildi."), true);
    }
    if (raise) raise();
    if (failure) throw *failure;
    QString installed = folder;
    co_return installed;
}

// Settings are copied when the import starts, so later changes to the library affect only later
// imports; the clash flag and tool are ignored.
std::unique_ptr<LibraryImport> ScriptedLibrary::startImport(bool, const QString&, const QString& source) {
    importedSources.push_back(source);
    auto import = std::make_unique<ScriptedImport>();
    import->folder = installFolder;
    import->replaces = replaces;
    import->failure = failure;
    import->raise = raise;
    import->hold = holdImports;
    lastImport = import.get();
    return import;
}

QCoro::Task<QString> ScriptedLibrary::importModelFile(QString file, OnReplace onReplace) {
    modelFiles.push_back(file);
    if (replaces) co_await onReplace(*replaces);
    if (failure) throw *failure;
    QString installed = installFolder;
    co_return installed;
}

ViewerFixture::ViewerFixture() {
    sampleFolder = writeShip(QStringLiteral("sample_model"), 12);
    // Only loadPackage is scripted here. Its "path" argument must be present and a string, or at()
    // or std::get throws.
    channel->responder = [this](const std::string& method, const EncodableMap& arguments) -> EncodableValue {
        if (method == "loadPackage") {
            const std::string path = std::get<std::string>(arguments.at(EncodableValue("path")));
            if (failingMeshFiles.count(path))
                throw ViewportCallError("load_failed", "corrupt mesh file: empty record");
            return loadPackageReply(10, 120, 2.5);
        }
        return liveViewportReply(method, arguments);
    };
}

// Both are reset before the remaining members, channel and temp folder included. The state goes
// first because onReady was handed controller.get().
ViewerFixture::~ViewerFixture() {
    state.reset();
    controller.reset();
}

QString ViewerFixture::writeShip(const QString& name, std::uint64_t seed) {
    kv::shipgen::ShipOptions options;
    options.seed = seed;
    options.target_objects = 40;
    options.detail = 1;
    const QString folder = temp.filePath(name);
    kv::shipgen::writeShipPackage(folder.toStdString(), options);
    return folder;
}

QString ViewerFixture::writePlates(const QString& name, std::array<double, 3> originMm, int count,
                                   int hiddenEvery) {
    const QString folder = temp.filePath(name);
    kv::shipgen::PackageInfo info;
    info.origin_mm = originMm;
    // For example, count 3 gives seed 22.
    info.seed = std::uint64_t(count) * 7 + 1;
    info.layers.push_back(kv::shipgen::LayerSpec{"Saclar", std::nullopt, {128, 128, 128, 255}, true});
    kv::shipgen::PackageWriter writer(folder.toStdString(), info);
    for (int i = 0; i < count; ++i) {
        kv::shipgen::ObjectSpec object;
        object.name = "Sac " + std::to_string(i + 1);
        object.layer = 0;
        // For example, hiddenEvery 3 hides objects 3, 6, 9 and so on; zero or a negative value
        // hides none.
        object.visible = hiddenEvery <= 0 || (i + 1) % hiddenEvery != 0;
        const double x = originMm[0] + 1000.0 * i;
        // Each plate is one triangle with 500 mm legs along x and y, spaced 1000 mm apart. Origin
        // (0,0,0) and i 2 give (2000,0,0), (2500,0,0), (2000,500,0).
        object.positions_mm = {x,           originMm[1], originMm[2],       x + 500,    originMm[1],
                               originMm[2], x,           originMm[1] + 500, originMm[2]};
        object.indices = {0, 1, 2};
        writer.add(object);
    }
    writer.finish();
    return folder;
}

QString ViewerFixture::writeBrokenPackage(const QString& name) {
    const QString folder = writeShip(name, 99);
    QFile manifest(folder + QStringLiteral("/manifest.json"));
    manifest.open(QIODevice::WriteOnly | QIODevice::Truncate);
    manifest.write("{ not json");
    return folder;
}

// The lambdas read library, sampleFolder and importer when called, so tests may change them after
// start(); files and dialog are captured here.
void ViewerFixture::start(std::optional<QString> initialPath) {
    ViewerServices services;
    services.makeController = [this](int w, int h) {
        return QuorVanelViewportController::create(channel, w, h);
    };
    services.extractSample = [this]() -> QCoro::Task<QString> {
        ++samplesExtracted;
        QString folder = sampleFolder;
        co_return folder;
    };
    services.makeLibrary = [this]() -> QCoro::Task<std::shared_ptr<ModelLibrary>> {
        if (libraryFailure) libraryFailure();
        std::shared_ptr<ModelLibrary> made = library;
        co_return made;
    };
    services.findImporter = [this] { return importer; };
    services.folderFiles = files;
    services.openDialog = dialog;
    // The timer never fires during a test; tests poll by hand.
    services.statsInterval = std::chrono::hours(1);
    // This runs last, so it can replace any service set above, including the makeController used
    // next.
    if (adjustServices) adjustServices(services);
    controller = awaitTask(services.makeController(640, 480));
    state = std::make_unique<ViewerScreenState>(std::move(initialPath), std::move(services));
    awaitTask(state->onReady(controller.get()));
}

// Each pass handles events for up to 10 ms. The final done() call counts a condition met on the
// last pass.
bool ViewerFixture::waitUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

std::vector<std::size_t> ViewerFixture::callsOf(const std::string& method) const {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < channel->calls.size(); ++i)
        if (channel->calls[i].method == method) found.push_back(i);
    return found;
}

std::vector<FakeViewportChannel::Call> ViewerFixture::loads() const {
    std::vector<FakeViewportChannel::Call> found;
    for (const auto& call : channel->calls)
        if (call.method == "loadPackage") found.push_back(call);
    return found;
}

}  // namespace qv::testing
