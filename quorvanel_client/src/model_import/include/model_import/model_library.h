#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {

class ImportJob;

// One model of the library. Immutable value.
struct LibraryEntry {
    QString path;                  // the model folder: the library's root, "/", the model id
    QString modelId;               // the manifest's "model_id"
    QString fileName;              // the manifest's "source"."file_name": the file it was imported from
    std::int64_t objectCount = 0;  // the manifest's "summary"."object_count"
    QDateTime modified;            // last modification of the folder's manifest.json

    friend bool operator==(const LibraryEntry&, const LibraryEntry&) = default;
};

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

// A folder handed to ModelLibrary::remove that is not a model folder directly in the library.
// `argumentName` is "entry", the message "kitaplıkta değil", `path` the folder.
class NotInLibraryError : public std::invalid_argument {
public:
    explicit NotInLibraryError(const QString& path)
        : std::invalid_argument("kitaplıkta değil: " + path.toStdString()), path_(path) {}
    const char* argumentName() const { return "entry"; }
    const QString& path() const { return path_; }

private:
    QString path_;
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

// The local model library: one model package folder per model, named by its model id, under one
// root folder. Lists and deletes models, imports through the outside tool and extracts model files
// into it. UI thread; file work runs on worker threads.
class ModelLibrary {
public:
    virtual ~ModelLibrary() = default;
    virtual QString root() const = 0;
    // The models, newest manifest first; empty when the root does not exist. Folders that are not
    // named by a model id or hold no readable manifest are left out. Throws FileSystemError when the
    // root cannot be listed.
    virtual QCoro::Task<std::vector<LibraryEntry>> list() = 0;
    // Deletes the entry's folder. Throws NotInLibraryError when the folder is not a model folder
    // directly under the root (nothing is deleted), FileSystemError when deleting fails.
    virtual QCoro::Task<> remove(LibraryEntry entry) = 0;
    // Starts an import of `source` with the import tool. Throws ImportFailure or LibraryFolderError.
    virtual std::unique_ptr<LibraryImport> startImport(bool clash, const QString& tool,
                                                       const QString& source) = 0;
    // Extracts the model file at `file` into the library; returns the installed model folder.
    // Throws ImportFailure.
    virtual QCoro::Task<QString> importModelFile(QString file, OnReplace onReplace) = 0;

    // A model's display title: the file name without a known model or CAD extension (".3dm",
    // ".ebmx", ".quenmoor", ".quorvanel", ".dxf", ".dwg", ".stp", ".step", ".igs", ".iges", ".ifc",
    // ".obj", ".stl", any case); a name that is nothing but such an extension stays as it is.
    static QString modelTitle(const QString& fileName);
};

}  // namespace qv
