#pragma once

#include <optional>

#include "model_import/model_library.h"

namespace qv {

// The model library on disk. Model folders are direct children of the root named by a lower-case
// hyphenated UUID; an import works in ".incoming-<stamp>" under the root and a replaced model is moved
// to ".old-<stamp>" while it is swapped out (stamp: process id, "-", microseconds since the epoch).
// Leftovers of either kind older than 24 hours are deleted by the next import. Installing copies the
// user's own files of a replaced model ("orientation.json", "reference.json", "clash-review.json",
// "measurements.json", "views.json", "notes.json", "naming.json", "notes-cache.json") into the new
// folder unless the new package brings its own, before the swap; a failure there leaves the old
// model untouched. The swap is one atomic exchange where the file system offers it.
// UI thread; every file operation runs on a worker thread. Failures of imports and model files are
// ImportFailure with ready Turkish messages:
//   "İçe aktarma bitti ama üretilen paket okunamadı." (no usable manifest, or a model id that is no
//   lower-case UUID), "Model kitaplığa yazılamadı: " + the reason (an import), "Model dosyası
//   açılamadı: " + the reason (a model file), a model file's own fault + ".".
// Every failed import or model file leaves the library as it was, its work folder deleted.
class LocalModelLibrary : public ModelLibrary {
public:
    explicit LocalModelLibrary(QString root);

    // The older library location of another platform; there is none here.
    static std::optional<QString> legacyWindowsRoot() { return std::nullopt; }

    // Moves the model folders of an older library location into this one; returns how many were
    // moved. Existing model folders are never overwritten; nothing is done when the old folder is
    // missing or is this library. A file-system failure ends the adoption with the count so far.
    QCoro::Task<int> adoptLegacy(QString oldFolder);

    QString root() const override { return root_; }
    QCoro::Task<std::vector<LibraryEntry>> list() override;
    QCoro::Task<> remove(LibraryEntry entry) override;
    // Creates the root (with parents; failure: LibraryFolderError), sweeps old leftovers in the
    // background and starts the tool into a new work folder.
    std::unique_ptr<LibraryImport> startImport(bool clash, const QString& tool,
                                               const QString& source) override;
    QCoro::Task<QString> importModelFile(QString file, OnReplace onReplace) override;

private:
    QString root_;
};

}  // namespace qv
