#pragma once

#include <model_package/import_summary.h>
#include <model_package/layer_grouping.h>
#include <model_package/model_layer.h>
#include <model_package/model_object.h>
#include <model_package/package_error.h>

#include <QFuture>
#include <QSet>
#include <QString>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

// An opened model package folder (manifest.json, objects.jsonl, objects.idx; meshes.bin is only
// named). Opening reads the manifest and the object index whole and no object record; records are
// read one line at a time when asked for, through a cache of the 512 most recently used objects.
//
// Ids: an object's index is its line in objects.jsonl, from 0; its render id is index + 1.
// Lengths are model millimetres unless a name says metres.
//
// Ownership: made only by load(), shared (the scene and the screens hold it). Thread: the UI thread
// (or any one thread at a time): the cache and the setters are not synchronised.
// Errors: PackageError (file system) and PackageFormatError (content), with Turkish messages. The
// index's line offsets and sorted entries are checked when used, so a corrupt package gives an error
// and never reads outside its data.
class ModelPackage {
public:
    // Opens the package folder. Throws PackageError when manifest.json or objects.idx cannot be read,
    // PackageFormatError with "manifest.json bir nesne değil", "Desteklenmeyen paket biçimi: <format>",
    // "objects.idx manifest ile uyuşmuyor" or "manifest.json beklenen yapıda değil: <detail>".
    static std::shared_ptr<ModelPackage> load(const QString& folderPath);
    // load() on a worker thread; the future rethrows its PackageError. Use the package on one thread.
    static QFuture<std::shared_ptr<ModelPackage>> loadAsync(const QString& folderPath);

    ~ModelPackage();
    ModelPackage(const ModelPackage&) = delete;
    ModelPackage& operator=(const ModelPackage&) = delete;

    const QString& folderPath() const;
    // The folder path followed by "/meshes.bin", for the viewport's mesh load.
    QString meshFilePath() const;

    const QString& modelId() const;
    // The imported file's name (manifest "source" → "file_name").
    const QString& fileName() const;
    int objectCount() const;
    const ImportSummary& summary() const;
    // The summary's warning sentences (Turkish).
    QStringList warnings() const;
    const std::optional<Vec3>& boundsMinMm() const;
    const std::optional<Vec3>& boundsMaxMm() const;
    // boundsMax - boundsMin per axis, or none without "bounds_mm".
    const std::optional<Vec3>& sizeMm() const;
    // The model's origin in world millimetres; mesh coordinates are relative to it.
    const Vec3& originMm() const;

    // The manifest's layers in file order. A parent index outside the list is read as no parent.
    const std::vector<ModelLayer>& manifestLayers() const;
    // The grouping's layers when a grouping is set, else the manifest's. Every layer index of the
    // members below refers to this list unless it says otherwise.
    const std::vector<ModelLayer>& layers() const;

    // The installed user-string grouping, or null.
    const LayerGrouping* grouping() const;
    // Installs a grouping (none removes it). A grouping whose objectLayer is not objectCount() long
    // counts as none. When the value changes, the object cache is emptied.
    void setGrouping(std::optional<LayerGrouping> grouping);
    // Starts at 0 and rises by 1 whenever setGrouping changes the value. A new grouping lives at the
    // same address as the one it replaces, so views of the layers key on this, not on grouping().
    int groupingRevision() const;

    // The user-string key whose value labels objects, or none.
    const std::optional<QString>& nameAttribute() const;
    // When the value changes: installs it, raises nameRevision() by 1 and empties the object cache.
    void setNameAttribute(std::optional<QString> key);
    // Starts at 0; callers key caches of object labels on it.
    int nameRevision() const;

    // The object at `index`, or none outside [0, objectCount()). Cached (512 most recent).
    // Throws PackageError / PackageFormatError when its record cannot be read; nothing is cached then.
    std::optional<ModelObject> objectAt(qint64 index) const;
    std::optional<ModelObject> objectByRenderId(qint64 renderId) const;
    // By UUID text: hyphens optional, hexadecimal in either case; none for another form or no match.
    // A binary search over the index's sorted section; throws PackageFormatError for a corrupt entry.
    std::optional<ModelObject> objectById(const QString& uuid) const;
    // Index-only forms of the two look-ups, reading no record (for thousands of parts at a time):
    // the render id of the object with that UUID (forms and errors as objectById), and the UUID of a
    // render id as lower-case hyphenated text (none outside the package).
    std::optional<qint64> renderIdById(const QString& uuid) const;
    std::optional<QString> idOfRenderId(qint64 renderId) const;
    // The layer an object counts on (the grouping's when set, else its own), as an index into layers();
    // none for an index outside the package or an object without layer. Reads the index only.
    std::optional<int> layerIndexOf(qint64 index) const;

    // The box (bounds_mm minimum and maximum) of each object index, in the order given, read with one
    // open file and without the cache: none for an index outside the package, an object without box,
    // or a record that cannot be read (the others are still read). Throws PackageError only when
    // objects.jsonl cannot be opened.
    struct Box {
        Vec3 min{};
        Vec3 max{};
    };
    std::vector<std::optional<Box>> boxesAt(const std::vector<qint64>& indexes) const;
    // The indexes of the objects with a mesh, ascending. Reads the index only.
    // meshIndexes() and boxesAt() touch no cache or setting, only what load() read and the objects
    // file, so a worker thread may call them while the owning thread keeps using the package.
    std::vector<qint64> meshIndexes() const;

    // The byte range [start, end) of every object's line in objects.jsonl, by object index, from the
    // index: entry i is object i whatever the lines hold. A range the index gives backwards, or longer
    // than any real line, is empty ({0, 0}). For readers of the whole file on another thread, which
    // must still check the ends against the file's size.
    struct LineRange {
        quint64 start = 0;
        quint64 end = 0;
        friend bool operator==(const LineRange&, const LineRange&) = default;
    };
    std::vector<LineRange> objectLineRanges() const;

    // All objects in index order, each read when reached and not cached.
    class ObjectSequence;
    ObjectSequence objects() const;

    // The name of the object's own manifest layer (from the index, whatever the grouping); none for
    // a render id outside the package or a layer index outside the manifest layers.
    std::optional<QString> sourceLayerNameOf(qint64 renderId) const;

    // The render ids to show, ascending, for one flag per entry of layers() (missing flags count as
    // false). An object is shown when it is visible and has a mesh, its layer and every ancestor
    // layer are flagged (an object without layer needs no flag), and, with a grouping, its manifest
    // layer and that layer's ancestors are visible in the manifest. Reads the index only.
    std::vector<int> visibleRenderIds(const std::vector<bool>& layerFlags) const;
    // Render ids, ascending, of the objects with a mesh whose layer is in `layerIndexes`.
    std::vector<int> renderIdsInLayers(const QSet<int>& layerIndexes) const;
    // Per entry of layers(): the number of objects with a mesh on it.
    std::vector<int> meshCountsByLayer() const;

    // For each user-string key met in the first 300 objects: the first value that is not blank,
    // untrimmed; keys in the order first met. Reads those records directly, bypassing the cache.
    UserStrings attributeExamples() const;

    // (pointMm - originMm) / 1000 per axis: metres relative to this package's own origin.
    Vec3 toScene(const Vec3& pointMm) const;

    // Objects held in the cache now (at most 512).
    int cachedObjectCount() const;

private:
    ModelPackage();
    // objects.jsonl held open for a run of reads (model_package.cpp).
    struct RecordFile;
    ModelObject readObject(qint64 index, RecordFile& file) const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class ModelPackage::ObjectSequence {
public:
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = ModelObject;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = ModelObject;

        Iterator(const ModelPackage* package, qint64 index, std::shared_ptr<RecordFile> file)
            : package_(package), index_(index), file_(std::move(file)) {}
        // Reads the record; throws like objectAt.
        ModelObject operator*() const { return package_->readObject(index_, *file_); }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }

    private:
        const ModelPackage* package_;
        qint64 index_;
        std::shared_ptr<RecordFile> file_;
    };

    // One open objects.jsonl serves the whole sequence: opened at the first record read, read ahead
    // in large blocks, closed with the last copy of the sequence and its iterators.
    ObjectSequence(const ModelPackage* package, std::shared_ptr<RecordFile> file)
        : package_(package), file_(std::move(file)) {}
    Iterator begin() const { return {package_, 0, file_}; }
    Iterator end() const { return {package_, package_->objectCount(), file_}; }

private:
    const ModelPackage* package_;
    std::shared_ptr<RecordFile> file_;
};

}  // namespace qv
