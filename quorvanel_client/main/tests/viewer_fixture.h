#pragma once

// A viewer screen state over a scripted viewport channel, with recording stand-ins for the library,
// the open dialog and the per-model files, and package folders written by the ship generator.

#include <gtest/gtest.h>
#include <model_import/import_failure.h>

#include <QTemporaryDir>
#include <array>
#include <functional>
#include <set>

#include "fake_viewport_channel.h"
#include "main/viewer_screen_state.h"

namespace qv::testing {

class RecordingFolderFiles : public ModelFolderFiles {
public:
    QCoro::Task<> applyNaming(std::shared_ptr<ModelPackage>) override {
        ++namingApplied;
        co_return;
    }
    void openModelFiles(std::optional<QString> folder) override { opened.push_back(folder); }

    int namingApplied = 0;
    std::vector<std::optional<QString>> opened;
};

// An import that installs `folder` (or fails), first announcing `replaces` when set.
class ScriptedImport : public LibraryImport {
public:
    ImportJob* job() const override { return nullptr; }
    void cancel() override { cancelled = true; }
    QCoro::Task<QString> finish(OnReplace onReplace) override;

    QString folder;
    std::optional<QString> replaces;
    std::optional<ImportFailure> failure;
    std::function<void()> raise;  // when set, finish() fails with what it throws
    bool cancelled = false;
    // While set, finish() waits until cancel() is called.
    bool hold = false;
};

class ScriptedLibrary : public ModelLibrary {
public:
    QString root() const override { return QStringLiteral("/library"); }
    QCoro::Task<std::vector<LibraryEntry>> list() override {
        std::vector<LibraryEntry> listed = entries;
        co_return listed;
    }
    QCoro::Task<> remove(LibraryEntry entry) override {
        removed.push_back(entry);
        co_return;
    }
    std::unique_ptr<LibraryImport> startImport(bool clash, const QString& tool,
                                               const QString& source) override;
    QCoro::Task<QString> importModelFile(QString file, OnReplace onReplace) override;

    // What the next import or model file installs.
    QString installFolder;
    std::optional<QString> replaces;
    std::optional<ImportFailure> failure;
    std::function<void()> raise;  // passed to the next import
    bool holdImports = false;
    ScriptedImport* lastImport = nullptr;
    std::vector<QString> importedSources;
    std::vector<QString> modelFiles;
    std::vector<LibraryEntry> entries;  // what list() gives
    std::vector<LibraryEntry> removed;
};

// An open dialog that records what it was shown with and answers with `choice`.
class RecordingOpenDialog : public OpenModelDialog {
public:
    QCoro::Task<std::optional<OpenChoice>> show(OpenDialogRequest request) override {
        requests.push_back(std::move(request));
        std::optional<OpenChoice> answer = choice;
        co_return answer;
    }

    std::optional<OpenChoice> choice;
    std::vector<OpenDialogRequest> requests;
};

class ViewerFixture : public ::testing::Test {
protected:
    ViewerFixture();
    ~ViewerFixture() override;

    // Writes a generated ship package.
    QString writeShip(const QString& name, std::uint64_t seed);
    // Writes a package of `count` small plates around a model origin; every `hiddenEvery`-th object
    // (when above 0) lacks the visible flag.
    QString writePlates(const QString& name, std::array<double, 3> originMm, int count, int hiddenEvery = 0);
    // A folder whose manifest is not JSON.
    QString writeBrokenPackage(const QString& name);

    // Makes the state and its ready viewport; runs onReady (and with it the initial open).
    void start(std::optional<QString> initialPath = std::nullopt);
    // Runs an operation of the state to its end.
    template <typename T>
    T run(QCoro::Task<T> task) {
        return awaitTask(std::move(task));
    }
    // Processes events until `done` holds (at most 5 s).
    bool waitUntil(const std::function<bool()>& done);

    std::vector<std::size_t> callsOf(const std::string& method) const;
    // The "loadPackage" calls in order.
    std::vector<FakeViewportChannel::Call> loads() const;

    QTemporaryDir temp;
    QString sampleFolder;
    std::shared_ptr<FakeViewportChannel> channel = std::make_shared<FakeViewportChannel>();
    std::shared_ptr<RecordingFolderFiles> files = std::make_shared<RecordingFolderFiles>();
    std::shared_ptr<ScriptedLibrary> library = std::make_shared<ScriptedLibrary>();
    // When set, making the library fails with what this throws.
    std::function<void()> libraryFailure;
    std::shared_ptr<RecordingOpenDialog> dialog = std::make_shared<RecordingOpenDialog>();
    std::optional<QString> importer = QStringLiteral("/opt/kvimport");
    int samplesExtracted = 0;
    // Mesh files whose load the plug-in refuses.
    std::set<std::string> failingMeshFiles;
    // Changes the services before start() makes the state.
    std::function<void(ViewerServices&)> adjustServices;
    std::unique_ptr<QuorVanelViewportController> controller;
    std::unique_ptr<ViewerScreenState> state;
};

}  // namespace qv::testing
