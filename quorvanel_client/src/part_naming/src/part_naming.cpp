#include "part_naming/part_naming.h"

#include <app_data/background_writes.h>
#include <app_data/lost_file_aside.h>
#include <model_files/model_file_io.h>
#include <model_package/layer_grouping.h>
#include <model_package/model_package.h>
#include <qcoro/qcorosignal.h>

#include <QDir>
#include <QFutureWatcher>
#include <QHash>
#include <array>
#include <nlohmann/json.hpp>

namespace qv {

namespace {

using Json = nlohmann::ordered_json;

// Substrings of lower-cased layer names whose parts get no position-number balloon by default.
constexpr std::array<const char*, 15> kNeverPozWords = {
    "bracket", "braket",   "lug",  "bayrak",     "flag",      "collar", "yama", "profil",
    "lama",    "flat bar", "stif", "face plate", "faceplate", "pillar", "punt",
};

// The latest grouping request per package and how many of its requests are still running; an entry
// lives only while a request runs, so the table never outgrows the packages being grouped. The
// running request holds its package, so a pointer cannot be reused while its entry exists.
struct GroupingRequests {
    quint64 latest = 0;
    int running = 0;
};

QHash<const ModelPackage*, GroupingRequests>& groupingRequests() {
    static QHash<const ModelPackage*, GroupingRequests> requests;
    return requests;
}

// A new request for the package: every request still running for it is overtaken.
quint64 startRequest(const ModelPackage* package) {
    GroupingRequests& entry = groupingRequests()[package];
    ++entry.running;
    return ++entry.latest;
}

// Ends a request; true when it is still the latest for its package.
bool finishRequest(const ModelPackage* package, quint64 request) {
    auto& requests = groupingRequests();
    const auto found = requests.find(package);
    if (found == requests.end()) return true;
    const bool latest = found->latest == request;
    if (--found->running <= 0) requests.erase(found);
    return latest;
}

// A request that finishes at once (removing the tree) still overtakes the running ones.
void overtakeRunning(const ModelPackage* package) {
    auto& requests = groupingRequests();
    const auto found = requests.find(package);
    if (found != requests.end()) ++found->latest;
}

Json readFile(const QString& folder) {
    std::optional<Json> object = readModelFileObject(PartNaming::file(folder));
    return object ? std::move(*object) : Json::object();
}

Json readObject(const QString& folder) {
    PartNaming::waitForWrites();
    return readFile(folder);
}

void writeNow(const QString& folder, const Json& entries) {
    Json content = readFile(folder);
    if (!content.contains("format")) {
        Json ordered = Json::object();
        ordered["format"] = 1;
        for (auto& [key, value] : content.items()) ordered[key] = std::move(value);
        content = std::move(ordered);
    } else {
        content["format"] = 1;
    }
    for (const auto& [key, value] : entries.items()) content[key] = value;
    // Replaced whole: a crash while writing must not lose the tree, the name and the modes. A file
    // that did not read (another format, broken) is copied aside first.
    replaceKeepingLost(PartNaming::file(folder), encodeModelFile(content));
}

// Writes of naming.json run on the background writer, one at a time, in the order asked: a safe
// replace flushes the file to disk, which takes longer than a frame. Every read first waits for the
// writes asked before it, so it never sees an older choice.
void writeEntries(const QString& folder, Json entries) {
    writeInBackground([folder, entries = std::move(entries)] { writeNow(folder, entries); });
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

QString fromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// Waits for the worker's grouping through a watcher (awaiting the QFuture itself is not safe with
// this compiler) and hands over its value or its error.
QCoro::Task<LayerGrouping> awaitGrouping(QFuture<LayerGrouping> future) {
    QFutureWatcher<LayerGrouping> watcher;
    watcher.setFuture(future);
    if (!future.isFinished()) {
        auto finished = qCoro(&watcher, &QFutureWatcherBase::finished);
        co_await std::move(finished);
    }
    // Taken, not copied: a tree of many layers is large.
    co_return future.takeResult();
}

}  // namespace

void PartNaming::waitForWrites() {
    waitForBackgroundWrites();
}

QString PartNaming::file(const QString& folder) {
    return QDir(folder).filePath(QString::fromLatin1(kFileName));
}

PartNaming::Saved PartNaming::saved(const QString& folder) {
    const Json object = readObject(folder);
    const auto found = object.find("name_attribute");
    if (found == object.end()) return {};
    if (found->is_null()) return Saved{true, std::nullopt};
    if (found->is_string() && !found->get_ref<const std::string&>().empty())
        return Saved{true, fromUtf8(found->get_ref<const std::string&>())};
    return {};
}

std::optional<QString> PartNaming::fallback(const ModelPackage& package) {
    if (!package.fileName().toLower().endsWith(QStringLiteral(".ebmx"))) return std::nullopt;
    const QString key = QString::fromLatin1(kEbmxNameAttribute);
    try {
        const std::optional<ModelObject> first = package.objectAt(0);
        if (!first) return std::nullopt;
        const std::optional<QString> value = first->userString(key);
        if (value && !value->trimmed().isEmpty()) return key;
    } catch (...) {
        // An unreadable first record gives no evidence for the exporter's naming.
    }
    return std::nullopt;
}

void PartNaming::apply(ModelPackage& package, const QString& folder) {
    const Saved stored = saved(folder);
    package.setNameAttribute(stored.found ? stored.attribute : fallback(package));
}

QStringList PartNaming::savedTree(const QString& folder) {
    const Json object = readObject(folder);
    const auto found = object.find("tree");
    QStringList keys;
    if (found == object.end() || !found->is_array()) return keys;
    // Five elements are taken first and only then filtered, as the stored list is read level by level.
    const std::size_t count = std::min<std::size_t>(found->size(), kMaxTreeLevels);
    for (std::size_t i = 0; i < count; ++i) {
        const Json& element = (*found)[i];
        if (element.is_string() && !element.get_ref<const std::string&>().empty())
            keys << fromUtf8(element.get_ref<const std::string&>());
    }
    return keys;
}

QCoro::Task<> PartNaming::applyTree(std::shared_ptr<ModelPackage> package, QString folder) {
    QStringList keys = savedTree(folder);
    if (keys.isEmpty()) co_return;
    QCoro::Task<TreeOutcome> grouped = group(std::move(package), std::move(folder), std::move(keys));
    co_await std::move(grouped);
}

QCoro::Task<TreeOutcome> PartNaming::group(std::shared_ptr<ModelPackage> package, QString folder,
                                           QStringList keys) {
    if (!package) co_return TreeOutcome::failed;
    if (keys.isEmpty()) {
        overtakeRunning(package.get());
        package->setGrouping(std::nullopt);
        co_return TreeOutcome::built;
    }
    const quint64 request = startRequest(package.get());
    std::optional<LayerGrouping> grouping;
    try {
        const QString objects = QDir(folder).filePath(QStringLiteral("objects.jsonl"));
        QCoro::Task<LayerGrouping> grouped = awaitGrouping(groupObjectsFileAsync(objects, keys));
        grouping = co_await std::move(grouped);
    } catch (...) {
        grouping.reset();
    }
    if (!finishRequest(package.get(), request)) co_return TreeOutcome::superseded;
    if (!grouping) {
        package->setGrouping(std::nullopt);
        co_return TreeOutcome::failed;
    }
    package->setGrouping(std::move(grouping));
    co_return package->grouping() ? TreeOutcome::built : TreeOutcome::failed;
}

QCoro::Task<TreeOutcome> PartNaming::chooseTree(std::shared_ptr<ModelPackage> package, QString folder,
                                                QStringList keys) {
    QCoro::Task<TreeOutcome> grouped = group(package, folder, keys);
    const TreeOutcome outcome = co_await std::move(grouped);
    if (outcome == TreeOutcome::built) {
        Json tree = Json::array();
        for (const QString& key : keys) tree.push_back(utf8(key));
        Json entries = Json::object();
        entries["tree"] = std::move(tree);
        writeEntries(folder, std::move(entries));
    }
    co_return outcome;
}

void PartNaming::choose(ModelPackage& package, const QString& folder, std::optional<QString> attribute) {
    package.setNameAttribute(attribute);
    Json entries = Json::object();
    entries["name_attribute"] = attribute ? Json(utf8(*attribute)) : Json(nullptr);
    writeEntries(folder, std::move(entries));
}

QMap<QString, PozMode> PartNaming::savedPoz(const QString& folder) {
    const Json object = readObject(folder);
    QMap<QString, PozMode> modes;
    const auto found = object.find("poz");
    if (found == object.end() || !found->is_object()) return modes;
    for (const auto& [layer, value] : found->items()) {
        if (!value.is_string()) continue;
        if (const auto mode = pozModeNamed(fromUtf8(value.get_ref<const std::string&>())))
            modes.insert(fromUtf8(layer), *mode);
    }
    return modes;
}

void PartNaming::choosePoz(const QString& folder, const QMap<QString, PozMode>& modes) {
    Json poz = Json::object();
    for (auto it = modes.begin(); it != modes.end(); ++it)
        poz[utf8(it.key())] = utf8(name(it.value()));
    Json entries = Json::object();
    entries["poz"] = std::move(poz);
    writeEntries(folder, std::move(entries));
}

PozMode PartNaming::defaultPoz(const QString& layerName) {
    const QString lower = layerName.toLower();
    for (const char* word : kNeverPozWords)
        if (lower.contains(QString::fromUtf8(word))) return PozMode::never;
    return PozMode::seen;
}

}  // namespace qv
