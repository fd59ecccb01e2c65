#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace qv {

class ImportJob;

// Called by the library with the path of a model folder it is about to replace; the library waits
// for it, so the viewer can close that model first, and keeps the function alive until it completes.
using OnReplace = std::function<QCoro::Task<>(QString folder)>;

// The library's folder cannot be used (a file-system failure). Carries the system's message.
class LibraryFolderError : public std::runtime_error {
public:
    explicit LibraryFolderError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// One running import into the library. UI thread.
class LibraryImport {
public:
    virtual ~LibraryImport() = default;
    // The running import tool, for progress and elapsed time; null when the import has none.
    virtual ImportJob* job() const = 0;
    // Stops the tool; finish() then throws the cancelled ImportFailure.
    virtual void cancel() = 0;
    // Waits for the tool and installs the package; returns the installed model folder. Throws
    // ImportFailure.
    virtual QCoro::Task<QString> finish(OnReplace onReplace) = 0;
};

// The local model library under the application-support folder: imports through the outside tool
// and model files extracted into it. UI thread.
class ModelLibrary {
public:
    virtual ~ModelLibrary() = default;
    virtual QString root() const = 0;
    // Starts an import of `source` with the import tool. Throws ImportFailure or LibraryFolderError.
    virtual std::unique_ptr<LibraryImport> startImport(bool clash, const QString& tool,
                                                       const QString& source) = 0;
    // Extracts the model file at `file` into the library; returns the installed model folder.
    // Throws ImportFailure or LibraryFolderError.
    virtual QCoro::Task<QString> importModelFile(QString file, OnReplace onReplace) = 0;
};

}  // namespace qv
