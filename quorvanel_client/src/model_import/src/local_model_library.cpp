/*
 * Stores imported models as folders named by model id under one root. An import first fills a work
 * folder ".incoming-<stamp>", either through an ImportJob (startImport, then finish) or by
 * extracting a model file (importModelFile). install then reads the package's entry, lets the
 * caller close a model it replaces, and swaps the folder into place, moving any replaced folder to
 * ".old-<stamp>" with the same stamp. Blocking file work goes through workerTask, and on failure
 * the work folder is deleted and a single ImportFailure is thrown.
 */
#include "model_import/local_model_library.h"

#include <model_file/model_file.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include "library_folder.h"
#include "model_import/import_failure.h"
#include "model_import/import_job.h"
#include "model_import/model_id.h"
#include <worker/worker_task.h>

namespace qv {

namespace {

// What the first worker step of install hands back: the package's entry and whether root/<model
// id> is already taken. A dangling link counts as taken, since QFileInfo::exists follows links and
// would miss it.
struct Found {
    LibraryEntry entry;
    bool targetExists = false;
};

// Deletes a failed import's work folder; a folder that resists is left to the sweep.
QCoro::Task<> discard(QString workFolder) {
    // Deletion errors are swallowed so that the import's own failure, not this one, is what the
    // caller sees.
    std::function<bool()> work = [workFolder] {
        try {
            detail::deleteFolder(workFolder);
        } catch (const FileSystemError&) {
        }
        return true;
    };
    co_await workerTask(std::move(work));
}

// Installs the package in `workFolder` under the root; returns the model folder. Throws ImportFailure
// or FileSystemError; the caller deletes the work folder on failure.
QCoro::Task<QString> install(QString root, QString workFolder, QString stamp, OnReplace onReplace) {
    std::function<Found()> look = [root, workFolder] {
        auto entry = detail::readEntry(workFolder);
        if (!entry)
            throw ImportFailure(QStringLiteral("İçe aktarma bitti ama üretilen paket okunamadı."), false);
        const QString target = root + QLatin1Char('/') + entry->modelId;
        return Found{*entry, QFileInfo::exists(target) || QFileInfo(target).isSymLink()};
    };
    const Found found = co_await workerTask(std::move(look));
    const QString target = root + QLatin1Char('/') + found.entry.modelId;
    // The viewer closes the model first; it may still write the user's files while it does.
    if (found.targetExists && onReplace) co_await onReplace(target);
    // The replaced folder goes to root/.old-<stamp>, so imports with different stamps never share
    // one; swapIntoPlace keeps its user files before the swap.
    std::function<LibraryEntry()> swap = [root, workFolder, target, stamp] {
        return detail::swapIntoPlace(root, workFolder, target, root + QStringLiteral("/.old-") + stamp);
    };
    const LibraryEntry installed = co_await workerTask(std::move(swap));
    co_return installed.path;
}

class LocalLibraryImport : public LibraryImport {
public:
    LocalLibraryImport(QString root, std::unique_ptr<ImportJob> job, QString workFolder, QString stamp)
        : root_(std::move(root)),
          job_(std::move(job)),
          workFolder_(std::move(workFolder)),
          stamp_(std::move(stamp)) {}

    ImportJob* job() const override { return job_.get(); }
    void cancel() override { job_->cancel(); }

    QCoro::Task<QString> finish(OnReplace onReplace) override {
        // Copies: the import may be dropped by its owner while this runs.
        const QString root = root_;
        const QString workFolder = workFolder_;
        const QString stamp = stamp_;
        // Collected here and acted on after the try block, because co_await is not allowed inside
        // a catch handler and discard must be awaited.
        std::optional<ImportFailure> failure;
        QString installed;
        try {
            co_await job_->done();
            installed = co_await install(root, workFolder, stamp, std::move(onReplace));
        } catch (const ImportFailure& f) {
            failure = f;
        } catch (const FileSystemError& e) {
            failure = ImportFailure(QStringLiteral("Model kitaplığa yazılamadı: ") + e.message(), false);
        }
        if (failure) {
            co_await discard(workFolder);
            throw *failure;
        }
        co_return installed;
    }

private:
    QString root_;
    std::unique_ptr<ImportJob> job_;
    QString workFolder_;
    QString stamp_;
};

}  // namespace

QString ModelLibrary::modelTitle(const QString& fileName) {
    static const QRegularExpression extension(
        QStringLiteral("\\.(3dm|ebmx|quenmoor|quorvanel|dxf|dwg|stp|step|igs|iges|ifc|obj|stl)\\z"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = extension.match(fileName);
    // Cuts a known model extension off the end, in any case: "House.STP" becomes "House" and
    // "a.step.obj" becomes "a.step". A name that is only an extension, such as ".stl", matches at
    // 0 and is returned whole.
    if (match.hasMatch() && match.capturedStart() > 0) return fileName.left(match.capturedStart());
    return fileName;
}

LocalModelLibrary::LocalModelLibrary(QString root) : root_(std::move(root)) {}

QCoro::Task<int> LocalModelLibrary::adoptLegacy(QString oldFolder) {
    std::function<int()> work = [oldFolder, root = root_] { return detail::adoptFolders(oldFolder, root); };
    co_return co_await workerTask(std::move(work));
}

QCoro::Task<std::vector<LibraryEntry>> LocalModelLibrary::list() {
    std::function<std::vector<LibraryEntry>()> work = [root = root_] { return detail::listFolder(root); };
    co_return co_await workerTask(std::move(work));
}

QCoro::Task<> LocalModelLibrary::remove(LibraryEntry entry) {
    const auto absolute = [](const QString& path) {
        return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    };
    const QString folder = absolute(entry.path);
    const QString name = QFileInfo(folder).fileName();
    // Only a direct child of the root whose name is a model id may be deleted. After cleaning,
    // "<root>/sub/<id>" or "<root>/../<id>" has another parent, and "<root>/.incoming-x" fails the
    // name check, so both are refused.
    if (QFileInfo(folder).absolutePath() != absolute(root_) || !isModelId(name))
        throw NotInLibraryError(entry.path);
    std::function<bool()> work = [folder] {
        detail::deleteFolder(folder);
        return true;
    };
    co_await workerTask(std::move(work));
}

std::unique_ptr<LibraryImport> LocalModelLibrary::startImport(bool clash, const QString& tool,
                                                              const QString& source) {
    // The root must exist before the work folder is named inside it; failing to make it is
    // reported as LibraryFolderError.
    try {
        detail::createFolderWithParents(root_);
    } catch (const FileSystemError& e) {
        throw LibraryFolderError(e.message());
    }
    // Stale leftovers may be large; they are deleted beside the import rather than before it. They
    // carry other stamps, so nothing of this import is touched.
    const QDateTime cutoff = QDateTime::currentDateTime().addSecs(-24 * 3600);
    (void)QtConcurrent::run([root = root_, cutoff] { detail::removeLeftovers(root, cutoff); });
    const QString stamp = detail::newStamp();
    const QString workFolder = root_ + QStringLiteral("/.incoming-") + stamp;
    std::unique_ptr<ImportJob> job = ImportJob::start(clash, tool, source, workFolder);
    return std::make_unique<LocalLibraryImport>(root_, std::move(job), workFolder, stamp);
}

QCoro::Task<QString> LocalModelLibrary::importModelFile(QString file, OnReplace onReplace) {
    const QString root = root_;
    const QString stamp = detail::newStamp();
    const QString workFolder = root + QStringLiteral("/.incoming-") + stamp;
    std::optional<ImportFailure> failure;
    // Set only when the extract step returned, that is, when a filled work folder exists; if
    // extraction throws, that step has already deleted the folder itself.
    bool made = false;
    QString installed;
    try {
        std::function<bool()> extract = [root, workFolder, file] {
            detail::createFolderWithParents(root);
            // A plain mkdir, not one with parents: it fails when the folder already exists, so
            // this import never writes into a folder it did not make.
            if (::mkdir(QFile::encodeName(workFolder).constData(), 0777) != 0)
                throw FileSystemError::fromErrno(workFolder);
            try {
                ModelFile::extractFileNow(file, workFolder);
            } catch (...) {
                // The caller cannot tell whether the folder was made; it deletes it here.
                try {
                    detail::deleteFolder(workFolder);
                } catch (const FileSystemError&) {
                }
                throw;
            }
            return true;
        };
        made = co_await workerTask(std::move(extract));
        installed = co_await install(root, workFolder, stamp, std::move(onReplace));
    } catch (const ImportFailure& f) {
        failure = f;
    } catch (const ModelFileFormatError& e) {
        failure = ImportFailure(e.message() + QLatin1Char('.'), false);
    } catch (const FileSystemError& e) {
        failure = ImportFailure(QStringLiteral("Model dosyası açılamadı: ") + e.message(), false);
    }
    if (failure) {
        // When extraction failed, the folder was already dealt with inside the worker step, so it
        // is deleted here only when made.
        if (made) co_await discard(workFolder);
        throw *failure;
    }
    co_return installed;
}

}  // namespace qv
