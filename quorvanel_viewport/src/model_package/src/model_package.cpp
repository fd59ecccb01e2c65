#include <model_package/model_package.h>

#include <QFile>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstring>
#include <thread>
#include <utility>

#include <json_input/fast_json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "manifest_reader.h"
#include "mapped_file.h"
#include "object_cache.h"
#include "object_index.h"
#include "object_record.h"

namespace qv {
namespace {

constexpr int kCacheLimit = 512;
constexpr int kExampleObjects = 300;
// No real object line comes near this; a longer range can only come from a corrupt index and would
// otherwise make one read allocate most of the file.
constexpr std::uint64_t kMaxLineBytes = 64ull * 1024 * 1024;
// Bytes read at once: a sequence reads the whole file in order, look-ups mostly one record and its
// neighbours.
constexpr std::uint64_t kSequenceReadAhead = 1ull << 20;
constexpr std::uint64_t kLookupReadAhead = 4ull << 10;

QByteArray readWholeFile(QFile& file) {
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw PackageError(QStringLiteral("%1 okunamadı: %2").arg(file.fileName(), file.errorString()));
    }
    return bytes;
}

void openForReading(QFile& file) {
    if (!file.open(QIODevice::ReadOnly)) {
        throw PackageError(QStringLiteral("%1 okunamadı: %2").arg(file.fileName(), file.errorString()));
    }
}

// The 16 bytes of a UUID text with or without hyphens, in either case; none for another form.
// Parsed by hand: look-ups of tens of thousands of saved UUIDs run on the UI thread.
std::optional<std::array<unsigned char, 16>> uuidBytes(const QString& text) {
    const auto digit = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
    };
    std::array<unsigned char, 16> bytes{};
    int nibbles = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'-') {
            continue;
        }
        const int value = digit(c);
        if (value < 0 || nibbles >= 32) {
            return std::nullopt;
        }
        bytes[static_cast<size_t>(nibbles / 2)] = static_cast<unsigned char>(
            (nibbles % 2 == 0) ? value << 4 : bytes[static_cast<size_t>(nibbles / 2)] | value);
        ++nibbles;
    }
    if (nibbles != 32) {
        return std::nullopt;
    }
    return bytes;
}

// For each layer: it and every ancestor carry a true flag. Each layer is settled once from its parent's
// answer, so a deep tree costs no more than a flat one. A parent outside the list hides the layer; the
// layers of a parent cycle are shown when every layer of the cycle has a true flag (the walk of one
// step more than the number of layers ends as shown then).
std::vector<bool> shownLayers(const std::vector<ModelLayer>& layers, const std::vector<bool>& flags) {
    const size_t count = layers.size();
    enum : unsigned char { kNew, kOnWalk, kDone };
    std::vector<unsigned char> state(count, kNew);
    std::vector<bool> shown(count, false);
    std::vector<size_t> walk;
    for (size_t start = 0; start < count; ++start) {
        if (state[start] != kNew) {
            continue;
        }
        walk.clear();
        // What lies above the walk once it stops: nothing (a root), a broken parent, or a settled layer.
        bool aboveShown = true;
        size_t current = start;
        for (;;) {
            state[current] = kOnWalk;
            walk.push_back(current);
            const std::optional<int> parent = layers[current].parent;
            if (!parent) {
                break;
            }
            if (*parent < 0 || static_cast<size_t>(*parent) >= count) {
                aboveShown = false;
                break;
            }
            const auto next = static_cast<size_t>(*parent);
            if (state[next] == kDone) {
                aboveShown = shown[next];
                break;
            }
            if (state[next] == kOnWalk) {
                const auto first = std::find(walk.begin(), walk.end(), next);
                bool cycleShown = true;
                for (auto it = first; it != walk.end(); ++it) {
                    cycleShown = cycleShown && *it < flags.size() && flags[*it];
                }
                for (auto it = first; it != walk.end(); ++it) {
                    shown[*it] = cycleShown;
                    state[*it] = kDone;
                }
                walk.erase(first, walk.end());
                aboveShown = cycleShown;
                break;
            }
            current = next;
        }
        for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
            aboveShown = aboveShown && *it < flags.size() && flags[*it];
            shown[*it] = aboveShown;
            state[*it] = kDone;
        }
    }
    return shown;
}

// The shortest time in which a thread can make a system call, measured once: the quickest of a few
// calls of the cheapest one there is, halved for safety. Zero where the clock cannot measure it well
// (a clock read that is itself slow), which turns off look-up runs below.
std::chrono::nanoseconds quickestSystemCall() {
    static const std::chrono::nanoseconds quickest = [] {
        using Clock = std::chrono::steady_clock;
        auto call = Clock::duration::max();
        auto clockRead = Clock::duration::max();
        for (int i = 0; i < 64; ++i) {
            const Clock::time_point t0 = Clock::now();
            const Clock::time_point t1 = Clock::now();
            ::getppid();
            const Clock::time_point t2 = Clock::now();
            clockRead = std::min(clockRead, t1 - t0);
            call = std::min(call, t2 - t1);
        }
        if (clockRead * 4 > call) {
            return std::chrono::nanoseconds(0);
        }
        return std::chrono::duration_cast<std::chrono::nanoseconds>(call / 2);
    }();
    return quickest;
}

}  // namespace

// objects.jsonl open for a run of reads. The bytes of each record are read into a block followed by
// the padding that the fast parser needs, so a line is parsed where it lies.
//
// A sequence (`forLookups` false) reads one snapshot of the file in large blocks: a read also fetches
// the bytes after the asked range (read-ahead), so that following records come from memory.
//
// Look-ups (`forLookups` true) read the file as one opened per record would: a removed, replaced or
// rewritten objects.jsonl is seen by the next look-up. A look-up first tests that the path still names
// the file that was opened (device, inode, size, modification time), and opens it anew otherwise.
// Look-ups that one thread makes back to back share the test of the first: when less time has passed
// since its previous look-up ended than the quickest system call takes, the thread has made no system
// call in between, so it cannot have changed the file; a change it makes is always seen by its next
// look-up. A change made meanwhile by another process or thread is seen as if made just after the test;
// a run is tested again at least every kMaxRunWithoutCheck, so such a change waits no longer than that.
//
// The opened file is mapped, so that a look-up costs no system call at all; a line is copied out of
// the map into the block before it is parsed, so it cannot change while parsed. When the file is
// shortened under the map, the copy fails instead of ending the process, and the file is opened anew
// and read with read calls from then on.
struct ModelPackage::RecordFile {
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kMaxRunWithoutCheck = std::chrono::milliseconds(1);

    RecordFile(QString path, bool forLookups)
        : file(std::move(path)),
          encodedPath(QFile::encodeName(file.fileName())),
          readAhead(forLookups ? kLookupReadAhead : kSequenceReadAhead),
          forLookups(forLookups),
          runGap(forLookups ? quickestSystemCall() : Clock::duration::zero()) {}

    // The bytes [start, end) of object `index`'s line, followed by kv::json::kFastPadding readable bytes;
    // valid until the next call. Throws as a read of one record: PackageError when the file cannot be
    // opened or read, PackageFormatError when the range lies outside the file.
    std::string_view lineAt(qint64 index, std::uint64_t start, std::uint64_t end) {
        if (forLookups) {
            const Clock::time_point now = lookupStart.value_or(Clock::now());
            const bool inRun = isOpen && now - lastLookupEnded < runGap &&
                               now - lastCheck < kMaxRunWithoutCheck &&
                               std::this_thread::get_id() == lastLookupThread;
            if (isOpen && !inRun) {
                if (sameFileAsOpened()) {
                    lastCheck = now;
                } else {
                    close();
                }
            }
            if (!isOpen) {
                open();
                lastCheck = now;
            }
        } else if (!isOpen) {
            open();
        }
        if (end > size) {
            throw PackageFormatError(
                QStringLiteral("objects.idx bozuk: %1. nesnenin satırı objects.jsonl dosyasının dışında")
                    .arg(index));
        }
        if (map.isMapped()) {
            reserve(end - start);
            if (map.copy(start, static_cast<size_t>(end - start), block.get())) {
                std::memset(block.get() + (end - start), ' ', kv::json::kFastPadding);
                return {block.get(), static_cast<size_t>(end - start)};
            }
            // Shortened under the map: the file is being changed, so it is read as it is now, and with
            // read calls only.
            mapAllowed = false;
            close();
            return lineAt(index, start, end);
        }
        if (start < blockStart || end > blockEnd) {
            fill(start, end);
        }
        return {block.get() + (start - blockStart), static_cast<size_t>(end - start)};
    }

    // Bracket one public look-up call (which may do other work before its read): the time between one
    // look-up's end and the next one's start is what decides a run.
    void lookupStarted(Clock::time_point at) { lookupStart = at; }
    void lookupEnded() {
        lookupStart.reset();
        lastLookupEnded = Clock::now();
        lastLookupThread = std::this_thread::get_id();
    }

private:
    void open() {
        openForReading(file);
        // Records are read in blocks of their own; Qt's buffer would only copy them once more.
        file.close();
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            throw PackageError(QStringLiteral("%1 okunamadı: %2").arg(file.fileName(), file.errorString()));
        }
        isOpen = true;
        blockStart = blockEnd = 0;
        struct stat st {};
        if (::fstat(file.handle(), &st) == 0) {
            size = static_cast<std::uint64_t>(st.st_size);
            identity = Identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
        } else {
            size = static_cast<std::uint64_t>(file.size());
            identity = Identity{};
        }
        if (forLookups && mapAllowed) {
            map = detail::MappedFile(file.handle(), size);
        }
    }

    void close() {
        map = detail::MappedFile();
        file.close();
        isOpen = false;
        blockStart = blockEnd = 0;
    }

    // A block of at least `bytes` followed by the padding.
    void reserve(std::uint64_t bytes) {
        if (!block || bytes > capacity) {
            capacity = static_cast<size_t>(std::max<std::uint64_t>(bytes, 1024));
            block = std::make_unique<char[]>(capacity + kv::json::kFastPadding);
        }
    }

    void fill(std::uint64_t start, std::uint64_t end) {
        const std::uint64_t wanted = std::max(end - start, std::min(readAhead, size - start));
        reserve(wanted);
        blockStart = blockEnd = 0;
        // One positioned read per block (no seek), repeated until it has the bytes or the file ends.
        std::uint64_t got = 0;
        while (got < wanted) {
            const ssize_t n = ::pread(file.handle(), block.get() + got, static_cast<size_t>(wanted - got),
                                      static_cast<off_t>(start + got));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                // The text QFile gives for a failed read.
                throw PackageError(QStringLiteral("%1 okunamadı: %2").arg(file.fileName(), qt_error_string(errno)));
            }
            if (n == 0) {
                break;
            }
            got += static_cast<std::uint64_t>(n);
        }
        if (got < end - start) {
            throw PackageError(QStringLiteral("%1 okunamadı: %2").arg(file.fileName(), file.errorString()));
        }
        std::memset(block.get() + got, ' ', kv::json::kFastPadding);
        blockStart = start;
        blockEnd = start + got;
    }

    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        timespec modified{};
    };
    bool sameFileAsOpened() const {
        struct stat now {};
        return ::stat(encodedPath.constData(), &now) == 0 && now.st_dev == identity.device &&
               now.st_ino == identity.inode && now.st_size == identity.size &&
               now.st_mtim.tv_sec == identity.modified.tv_sec &&
               now.st_mtim.tv_nsec == identity.modified.tv_nsec;
    }

    QFile file;
    const QByteArray encodedPath;
    const std::uint64_t readAhead;
    const bool forLookups;
    const Clock::duration runGap;
    bool mapAllowed = true;
    bool isOpen = false;
    std::uint64_t size = 0;
    Identity identity;
    detail::MappedFile map;
    std::unique_ptr<char[]> block;
    size_t capacity = 0;
    std::uint64_t blockStart = 0;
    std::uint64_t blockEnd = 0;
    Clock::time_point lastCheck{};
    Clock::time_point lastLookupEnded{};
    std::optional<Clock::time_point> lookupStart;
    std::thread::id lastLookupThread;
};

struct ModelPackage::Impl {
    QString folderPath;
    QString objectsPath;
    detail::Manifest manifest;
    std::optional<Vec3> sizeMm;
    detail::ObjectIndex index;
    std::optional<LayerGrouping> grouping;
    std::optional<QString> nameAttribute;
    int nameRevision = 0;
    int groupingRevision = 0;

    mutable detail::ObjectCache cache{kCacheLimit};

    // The file behind objectAt's reads, opened at the first one.
    mutable std::unique_ptr<RecordFile> recordFile;
    // Set by objectById for the objectAt it calls: when the whole look-up started.
    mutable std::optional<std::chrono::steady_clock::time_point> lookupCallStart;

    void clearCache() { cache.clear(); }

    // The layer an object counts on: the grouping's, else its index record's.
    std::int32_t layerOf(qint64 i) const {
        return grouping ? grouping->objectLayer[static_cast<size_t>(i)] : index.layer(i);
    }
};

ModelPackage::ModelPackage() : impl_(std::make_unique<Impl>()) {}

ModelPackage::~ModelPackage() = default;

std::shared_ptr<ModelPackage> ModelPackage::load(const QString& folderPath) {
    QFile manifestFile(folderPath + QStringLiteral("/manifest.json"));
    openForReading(manifestFile);
    const QByteArray manifestText = readWholeFile(manifestFile);
    QFile indexFile(folderPath + QStringLiteral("/objects.idx"));
    openForReading(indexFile);

    detail::Json decoded;
    detail::Manifest manifest = detail::readManifestHead(manifestText, &decoded);
    // The size is checked before reading, so a wrong or hostile index is never loaded whole.
    if (indexFile.size() != detail::ObjectIndex::expectedSize(manifest.objectCount)) {
        throw PackageFormatError(QStringLiteral("objects.idx manifest ile uyuşmuyor"));
    }
    detail::ObjectIndex index(readWholeFile(indexFile), manifest.objectCount);
    detail::readManifestRest(decoded, &manifest);

    std::shared_ptr<ModelPackage> package(new ModelPackage);
    Impl& impl = *package->impl_;
    impl.folderPath = folderPath;
    impl.objectsPath = folderPath + QStringLiteral("/objects.jsonl");
    impl.manifest = std::move(manifest);
    impl.index = std::move(index);
    if (impl.manifest.boundsMinMm && impl.manifest.boundsMaxMm) {
        const Vec3& min = *impl.manifest.boundsMinMm;
        const Vec3& max = *impl.manifest.boundsMaxMm;
        impl.sizeMm = Vec3{max[0] - min[0], max[1] - min[1], max[2] - min[2]};
    }
    return package;
}

QFuture<std::shared_ptr<ModelPackage>> ModelPackage::loadAsync(const QString& folderPath) {
    return QtConcurrent::run([folderPath] { return load(folderPath); });
}

const QString& ModelPackage::folderPath() const {
    return impl_->folderPath;
}
QString ModelPackage::meshFilePath() const {
    return impl_->folderPath + QStringLiteral("/meshes.bin");
}
const QString& ModelPackage::modelId() const {
    return impl_->manifest.modelId;
}
const QString& ModelPackage::fileName() const {
    return impl_->manifest.fileName;
}
int ModelPackage::objectCount() const {
    return static_cast<int>(impl_->manifest.objectCount);
}
const ImportSummary& ModelPackage::summary() const {
    return impl_->manifest.summary;
}
QStringList ModelPackage::warnings() const {
    return impl_->manifest.summary.warnings();
}
const std::optional<Vec3>& ModelPackage::boundsMinMm() const {
    return impl_->manifest.boundsMinMm;
}
const std::optional<Vec3>& ModelPackage::boundsMaxMm() const {
    return impl_->manifest.boundsMaxMm;
}
const std::optional<Vec3>& ModelPackage::sizeMm() const {
    return impl_->sizeMm;
}
const Vec3& ModelPackage::originMm() const {
    return impl_->manifest.originMm;
}
const std::vector<ModelLayer>& ModelPackage::manifestLayers() const {
    return impl_->manifest.layers;
}

const std::vector<ModelLayer>& ModelPackage::layers() const {
    return impl_->grouping ? impl_->grouping->layers : impl_->manifest.layers;
}

const LayerGrouping* ModelPackage::grouping() const {
    return impl_->grouping ? &*impl_->grouping : nullptr;
}

void ModelPackage::setGrouping(std::optional<LayerGrouping> grouping) {
    if (grouping && grouping->objectLayer.size() != static_cast<size_t>(objectCount())) {
        grouping.reset();
    }
    if (grouping == impl_->grouping) {
        return;
    }
    impl_->grouping = std::move(grouping);
    ++impl_->groupingRevision;
    impl_->clearCache();
}

int ModelPackage::groupingRevision() const {
    return impl_->groupingRevision;
}

const std::optional<QString>& ModelPackage::nameAttribute() const {
    return impl_->nameAttribute;
}

void ModelPackage::setNameAttribute(std::optional<QString> key) {
    if (key == impl_->nameAttribute) {
        return;
    }
    impl_->nameAttribute = std::move(key);
    ++impl_->nameRevision;
    impl_->clearCache();
}

int ModelPackage::nameRevision() const {
    return impl_->nameRevision;
}

ModelObject ModelPackage::readObject(qint64 index, RecordFile& file) const {
    const auto [start, end] = impl_->index.lineRange(index);
    if (end - start > kMaxLineBytes) {
        throw PackageFormatError(
            QStringLiteral("objects.idx bozuk: %1. nesnenin satırı çok uzun").arg(index));
    }
    const std::string_view line = file.lineAt(index, start, end);

    const bool grouped = impl_->grouping.has_value();
    std::optional<int> groupingLayer;
    if (grouped) {
        const std::int32_t layer = impl_->grouping->objectLayer[static_cast<size_t>(index)];
        if (layer >= 0) {
            groupingLayer = layer;
        }
    }
    try {
        return detail::parsePaddedObjectRecord(line, grouped, groupingLayer, impl_->nameAttribute);
    } catch (const std::exception& error) {
        throw PackageFormatError(QStringLiteral("objects.jsonl içindeki %1. nesne okunamadı: %2")
                                     .arg(index)
                                     .arg(QString::fromUtf8(error.what())));
    }
}

std::optional<ModelObject> ModelPackage::objectAt(qint64 index) const {
    Impl& impl = *impl_;
    // When objectById calls, its look-up started before its search.
    const auto callStart = std::exchange(impl.lookupCallStart, std::nullopt);
    if (index < 0 || index >= objectCount()) {
        return std::nullopt;
    }
    if (const ModelObject* cached = impl.cache.find(index)) {
        return *cached;
    }
    if (!impl.recordFile) {
        impl.recordFile = std::make_unique<RecordFile>(impl.objectsPath, true);
    }
    impl.recordFile->lookupStarted(callStart.value_or(std::chrono::steady_clock::now()));
    ModelObject object = readObject(index, *impl.recordFile);
    impl.cache.insert(index, object);
    impl.recordFile->lookupEnded();
    return object;
}

std::vector<std::optional<ModelPackage::Box>> ModelPackage::boxesAt(
    const std::vector<qint64>& indexes) const {
    // Lines of objects that follow one another in the file are read in one block of at most this size.
    constexpr std::uint64_t kBlockBytes = 4ull * 1024 * 1024;
    std::vector<std::optional<Box>> boxes(indexes.size());
    if (indexes.empty()) {
        return boxes;
    }
    QFile file(impl_->objectsPath);
    openForReading(file);
    const auto fileSize = static_cast<std::uint64_t>(file.size());
    const auto rangeOf = [&](size_t i) -> std::optional<std::pair<std::uint64_t, std::uint64_t>> {
        const qint64 index = indexes[i];
        if (index < 0 || index >= objectCount()) {
            return std::nullopt;
        }
        try {
            const auto range = impl_->index.lineRange(index);
            if (range.second - range.first > kMaxLineBytes || range.second > fileSize) {
                return std::nullopt;
            }
            return range;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    size_t i = 0;
    while (i < indexes.size()) {
        const auto first = rangeOf(i);
        if (!first) {
            ++i;
            continue;
        }
        // The run of following entries whose lines continue where the previous one ended.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges{*first};
        size_t next = i + 1;
        while (next < indexes.size()) {
            const auto range = rangeOf(next);
            if (!range || range->first != ranges.back().second ||
                range->second - first->first > kBlockBytes) {
                break;
            }
            ranges.push_back(*range);
            ++next;
        }
        const auto length = static_cast<qint64>(ranges.back().second - first->first);
        QByteArray block;
        if (file.seek(static_cast<qint64>(first->first)) && (block = file.read(length)).size() == length) {
            for (size_t k = 0; k < ranges.size(); ++k) {
                const QByteArray line =
                    QByteArray::fromRawData(block.constData() + (ranges[k].first - first->first),
                                            static_cast<qsizetype>(ranges[k].second - ranges[k].first));
                try {
                    // The whole record is checked, as objectAt does, so a record it refuses has no box.
                    const ModelObject object =
                        detail::parseObjectRecord(line, false, std::nullopt, std::nullopt);
                    if (object.boundsMinMm && object.boundsMaxMm) {
                        boxes[i + k] = Box{*object.boundsMinMm, *object.boundsMaxMm};
                    }
                } catch (const std::exception&) {
                    // Unreadable: no box.
                }
            }
        }
        i = next;
    }
    return boxes;
}

std::optional<ModelObject> ModelPackage::objectByRenderId(qint64 renderId) const {
    return objectAt(renderId - 1);
}

std::optional<ModelObject> ModelPackage::objectById(const QString& uuid) const {
    const auto started = std::chrono::steady_clock::now();
    const std::optional<qint64> renderId = renderIdById(uuid);
    if (!renderId) {
        return std::nullopt;
    }
    impl_->lookupCallStart = started;
    return objectAt(*renderId - 1);
}

std::optional<QString> ModelPackage::idOfRenderId(qint64 renderId) const {
    const detail::ObjectIndex& index = impl_->index;
    if (renderId < 1 || renderId > index.count()) {
        return std::nullopt;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(index.uuid(renderId - 1)), 16);
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces);
}

std::optional<qint64> ModelPackage::renderIdById(const QString& uuid) const {
    const auto wanted = uuidBytes(uuid);
    if (!wanted) {
        return std::nullopt;
    }
    const detail::ObjectIndex& index = impl_->index;
    qint64 low = 0;
    qint64 high = index.count() - 1;
    while (low <= high) {
        const qint64 middle = (low + high) / 2;
        const std::uint32_t record = index.sortedEntry(middle);
        if (record >= static_cast<std::uint64_t>(index.count())) {
            throw PackageFormatError(
                QStringLiteral("objects.idx bozuk: sıralı bölümde geçersiz kayıt %1").arg(record));
        }
        const int order = std::memcmp(index.uuid(record), wanted->data(), 16);
        if (order == 0) {
            return qint64(record) + 1;
        }
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return std::nullopt;
}

std::optional<int> ModelPackage::layerIndexOf(qint64 index) const {
    if (index < 0 || index >= objectCount()) {
        return std::nullopt;
    }
    const std::int32_t layer = impl_->layerOf(index);
    if (layer < 0) {
        return std::nullopt;
    }
    return static_cast<int>(layer);
}

std::vector<ModelPackage::LineRange> ModelPackage::objectLineRanges() const {
    const detail::ObjectIndex& index = impl_->index;
    std::vector<LineRange> ranges(static_cast<size_t>(index.count()));
    for (qint64 i = 0; i < index.count(); ++i) {
        const std::uint64_t start = index.lineOffset(i);
        const std::uint64_t end = i + 1 < index.count() ? index.lineOffset(i + 1) : index.endOffset();
        if (end >= start && end - start <= kMaxLineBytes) {
            ranges[static_cast<size_t>(i)] = {start, end};
        }
    }
    return ranges;
}

ModelPackage::ObjectSequence ModelPackage::objects() const {
    return ObjectSequence(this, std::make_shared<RecordFile>(impl_->objectsPath, false));
}

std::optional<QString> ModelPackage::sourceLayerNameOf(qint64 renderId) const {
    const qint64 i = renderId - 1;
    if (i < 0 || i >= objectCount()) {
        return std::nullopt;
    }
    const std::int32_t layer = impl_->index.layer(i);
    const auto& layers = impl_->manifest.layers;
    if (layer < 0 || static_cast<size_t>(layer) >= layers.size()) {
        return std::nullopt;
    }
    return layers[static_cast<size_t>(layer)].name;
}

std::vector<int> ModelPackage::visibleRenderIds(const std::vector<bool>& layerFlags) const {
    const std::vector<ModelLayer>& currentLayers = layers();
    const std::vector<bool> shown = shownLayers(currentLayers, layerFlags);
    std::vector<bool> manifestShown;
    const auto& manifestLayerList = impl_->manifest.layers;
    if (impl_->grouping) {
        std::vector<bool> ownFlags;
        ownFlags.reserve(manifestLayerList.size());
        for (const ModelLayer& layer : manifestLayerList) {
            ownFlags.push_back(layer.visible);
        }
        manifestShown = shownLayers(manifestLayerList, ownFlags);
    }
    const detail::ObjectIndex& index = impl_->index;
    std::vector<int> ids;
    for (qint64 i = 0; i < index.count(); ++i) {
        if (!index.visible(i) || !index.hasMesh(i)) {
            continue;
        }
        if (impl_->grouping) {
            const std::int32_t manifestLayer = index.layer(i);
            if (manifestLayer >= 0 && static_cast<size_t>(manifestLayer) < manifestShown.size() &&
                !manifestShown[static_cast<size_t>(manifestLayer)]) {
                continue;
            }
        }
        const std::int32_t layer = impl_->layerOf(i);
        if (layer < 0 || (static_cast<size_t>(layer) < shown.size() && shown[static_cast<size_t>(layer)])) {
            ids.push_back(static_cast<int>(i + 1));
        }
    }
    return ids;
}

std::vector<int> ModelPackage::renderIdsInLayers(const QSet<int>& layerIndexes) const {
    const detail::ObjectIndex& index = impl_->index;
    std::vector<int> ids;
    for (qint64 i = 0; i < index.count(); ++i) {
        if (index.hasMesh(i) && layerIndexes.contains(impl_->layerOf(i))) {
            ids.push_back(static_cast<int>(i + 1));
        }
    }
    return ids;
}

std::vector<qint64> ModelPackage::meshIndexes() const {
    const detail::ObjectIndex& index = impl_->index;
    std::vector<qint64> indexes;
    for (qint64 i = 0; i < index.count(); ++i) {
        if (index.hasMesh(i)) {
            indexes.push_back(i);
        }
    }
    return indexes;
}

std::vector<int> ModelPackage::meshCountsByLayer() const {
    std::vector<int> counts(layers().size(), 0);
    const detail::ObjectIndex& index = impl_->index;
    for (qint64 i = 0; i < index.count(); ++i) {
        const std::int32_t layer = impl_->layerOf(i);
        if (index.hasMesh(i) && layer >= 0 && static_cast<size_t>(layer) < counts.size()) {
            ++counts[static_cast<size_t>(layer)];
        }
    }
    return counts;
}

UserStrings ModelPackage::attributeExamples() const {
    UserStrings examples;
    const qint64 count = std::min<qint64>(objectCount(), kExampleObjects);
    RecordFile file(impl_->objectsPath, false);
    for (qint64 i = 0; i < count; ++i) {
        const ModelObject object = readObject(i, file);
        for (const auto& [key, value] : object.userStrings) {
            if (value.trimmed().isEmpty()) {
                continue;
            }
            const bool known =
                std::any_of(examples.begin(), examples.end(),
                            [&key = key](const auto& example) { return example.first == key; });
            if (!known) {
                examples.emplace_back(key, value);
            }
        }
    }
    return examples;
}

Vec3 ModelPackage::toScene(const Vec3& pointMm) const {
    const Vec3& origin = originMm();
    return {(pointMm[0] - origin[0]) / 1000.0, (pointMm[1] - origin[1]) / 1000.0,
            (pointMm[2] - origin[2]) / 1000.0};
}

int ModelPackage::cachedObjectCount() const {
    return impl_->cache.size();
}

}  // namespace qv
