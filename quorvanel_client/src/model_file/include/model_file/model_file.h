#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qv {

// A model file that breaks the container's rules. `message` is one of the reader's Turkish texts
// ("Model dosyası bozuk", "Model dosyası yarım", ...), without a closing full stop.
class ModelFileFormatError : public std::runtime_error {
public:
    explicit ModelFileFormatError(QString message)
        : std::runtime_error(message.toStdString()), message_(std::move(message)) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// A failure of the file system (open, read, write, rename, ...). `message` names the path and the
// system's reason, e.g. "/tmp/a/meshes.bin: No space left on device".
class FileSystemError : public std::runtime_error {
public:
    explicit FileSystemError(QString message)
        : std::runtime_error(message.toStdString()), message_(std::move(message)) {}
    // The error of the last failed system call (errno) on `path`.
    static FileSystemError fromErrno(const QString& path);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The parsed header of a model file: the entries in file order and the header's length in bytes.
struct ModelFileHeader {
    std::vector<std::pair<QString, std::uint64_t>> entries;
    std::size_t length = 0;
};

// The ".quenmoor" model file: one file holding the files of a model package and the per-model files
// that travel with it. Version 1: the magic "QUORVANEL\0", a version byte, a 32-bit entry count (1 to
// 32), per entry a 16-bit name length (1 to 64), the UTF-8 name and a 64-bit body size, then the
// bodies in entry order; little-endian, no padding. The names are a fixed list (requiredEntries, all
// four present, then optionalEntries), each at most once.
class ModelFile {
public:
    // "manifest.json", "objects.jsonl", "objects.idx", "meshes.bin".
    static const QStringList& requiredEntries();
    // "clashes.json", "orientation.json", "reference.json", "clash-review.json", "measurements.json",
    // "views.json", "notes.json", "naming.json".
    static const QStringList& optionalEntries();

    // Whether the path ends in ".quenmoor" or ".quorvanel", in any case.
    static bool isModelFile(const QString& path);

    // The header from the bytes buffered so far: none while more bytes are needed. Throws
    // ModelFileFormatError for a foreign file ("Quenmoor model dosyası değil"), another version
    // ("Desteklenmeyen model dosyası sürümü: N"), a bad count, name length, name encoding or a size
    // with the top bit set ("Model dosyası bozuk"), an unlisted or repeated name ("Model dosyasında
    // beklenmeyen içerik: NAME") and a missing required entry ("Model dosyası eksik").
    static std::optional<ModelFileHeader> _parseHeader(QByteArrayView buffered);

    // Packs the package folder into a model file at `target`: the four required files, then the
    // optional ones the folder holds. The file is written beside the target under a unique temporary
    // name, flushed and renamed over the target only when complete, so a failed export leaves an
    // existing target as it was. Each body is exactly the size recorded in the header; a source file
    // whose size changes during the export fails it. Throws ImportFailure: "Model paketi eksik: NAME
    // yok." or "Model dosyası yazılamadı: " + the reason. Blocking; any thread.
    static void writeNow(const QString& packageFolder, const QString& target);

    // writeNow on a worker thread; completes on the calling thread. Await on the UI thread.
    static QCoro::Task<> write(QString packageFolder, QString target);

    // Unpacks the model file at `file` into `folder`, an existing empty folder, reading it in chunks
    // (ModelFileExtractor). The file's length is checked against the header before any body byte is
    // written. Throws ModelFileFormatError or FileSystemError; files written so far stay in the
    // folder. Blocking; any thread.
    static void extractFileNow(const QString& file, const QString& folder);
};

// Unpacks a model file fed to it in chunks of any size into an existing empty folder. Only the header
// is buffered (at most 65,536 bytes while incomplete); bodies go straight from the chunks to their
// files, one file open at a time, each created exclusively (an existing file or link of that name
// fails the extraction) and flushed to disk when complete. One thread at a time.
class ModelFileExtractor {
public:
    // `expectedLength`: the whole file's length when known; once the header is read, the bodies it
    // announces must add up to exactly the rest ("Model dosyası yarım" when short, "Model dosyası
    // bozuk (fazla veri)" when long), checked before any file is created.
    explicit ModelFileExtractor(const QString& folder, std::optional<std::uint64_t> expectedLength = {});
    ~ModelFileExtractor();
    ModelFileExtractor(const ModelFileExtractor&) = delete;
    ModelFileExtractor& operator=(const ModelFileExtractor&) = delete;

    // Throws ModelFileFormatError or FileSystemError; the open file is closed first. After a throw the
    // extractor accepts nothing more.
    void feed(QByteArrayView chunk);
    // The bytes have ended: "Model dosyası yarım" unless every entry is complete.
    void finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

namespace detail {
// Tests only: called by the writer with the package folder once the header is built and before any
// body is copied. Null (the default) for none. Not thread-safe; set it before writing.
using BeforeBodiesHook = void (*)(const QString& packageFolder);
void setBeforeBodiesHookForTests(BeforeBodiesHook hook);
}  // namespace detail

}  // namespace qv
