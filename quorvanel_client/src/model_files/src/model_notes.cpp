/*
 * Loads and saves a model folder's measurement list and view list, each kept as a format-1 JSON
 * object holding one list under its own key. The load functions go through read. read waits for
 * pending background writes, parses the file with readModelFileObject and returns the list, or an
 * empty array when there is none. Each record is then decoded, and a refused record, like a
 * missing list, marks the file as read with loss. The save functions build the list and pass it to
 * write, which replaces the file, or removes it when the list is empty.
 */
#include <app_data/background_writes.h>
#include <app_data/lost_file_aside.h>
#include <model_files/model_file_io.h>
#include <model_files/model_notes.h>

#include <QDir>
#include <nlohmann/json.hpp>

namespace qv {

using Json = nlohmann::ordered_json;

namespace {

// The key under which each file keeps its list; the same constant serves the reader and the
// writer, so a saved list is always found again.
constexpr char kMeasurementsKey[] = "measurements";
constexpr char kViewsKey[] = "views";

QString filePath(const QString& folder, const QString& fileName) {
    return QDir(folder).filePath(fileName);
}

}  // namespace

// An empty folder means there is no model folder, so the result is an empty array, the same as for
// a missing or unreadable file.
Json ModelNotes::read(const QString& folder, const QString& fileName, const char* key) {
    if (folder.isEmpty()) {
        return Json::array();
    }
    // A rewrite still on the background writer is the newer state.
    waitForBackgroundWrites();
    // A missing file or a non-regular path gives none without a mark; a regular file that fails to
    // decode is already marked inside readModelFileObject.
    const std::optional<Json> object = readModelFileObject(filePath(folder, fileName));
    if (!object) {
        return Json::array();
    }
    const auto list = object->find(key);
    if (list == object->end() || !list->is_array()) {
        // A file of this format without its list was not written by this program.
        markReadWithLoss(filePath(folder, fileName));
        return Json::array();
    }
    // The list is copied out by value, so it outlives the parsed object.
    return *list;
}

// Returns false for an empty folder, otherwise whatever the replace or remove reports.
bool ModelNotes::write(const QString& folder, const QString& fileName, const char* key, const Json& list) {
    if (folder.isEmpty()) {
        return false;
    }
    const QString path = filePath(folder, fileName);
    // An empty list, or a value that is not an array, deletes the file instead of writing an empty
    // one, so a model without notes has no file.
    if (!list.is_array() || list.empty()) {
        // A symlink counts as the file itself: remove the link, never what it points to.
        return removeKeepingLost(path);
    }
    Json content = Json::object();
    // With ordered_json, "format" is inserted first, so the written bytes always begin with
    // {"format":1,.
    content["format"] = 1;
    content[key] = list;
    return replaceKeepingLost(path, encodeModelFile(content));
}

// Records that Measurement::fromJson refuses are skipped and the rest are kept in file order; a
// single refusal marks the file as read with loss.
std::vector<MeasurementPtr> ModelNotes::loadMeasurements(const QString& folder) {
    const QString fileName = QString::fromLatin1(kMeasurementsFileName);
    std::vector<MeasurementPtr> measurements;
    bool skipped = false;
    for (const Json& record : read(folder, fileName, kMeasurementsKey)) {
        if (std::optional<Measurement> measurement = Measurement::fromJson(record)) {
            measurements.push_back(std::make_shared<const Measurement>(std::move(*measurement)));
        } else {
            skipped = true;
        }
    }
    if (skipped) {
        markReadWithLoss(filePath(folder, fileName));
    }
    return measurements;
}

// Null pointers are left out, so a list holding only nulls removes the file.
bool ModelNotes::saveMeasurements(const QString& folder, const std::vector<MeasurementPtr>& measurements) {
    Json list = Json::array();
    for (const MeasurementPtr& measurement : measurements) {
        if (measurement) {
            list.push_back(measurement->toJson());
        }
    }
    return write(folder, QString::fromLatin1(kMeasurementsFileName), kMeasurementsKey, list);
}

std::vector<SavedView> ModelNotes::loadViews(const QString& folder) {
    const QString fileName = QString::fromLatin1(kViewsFileName);
    std::vector<SavedView> views;
    bool skipped = false;
    for (const Json& record : read(folder, fileName, kViewsKey)) {
        if (std::optional<SavedView> view = SavedView::fromJson(record)) {
            views.push_back(std::move(*view));
        } else {
            skipped = true;
        }
    }
    if (skipped) {
        markReadWithLoss(filePath(folder, fileName));
    }
    return views;
}

// Every view is written in order; an empty vector removes the file.
bool ModelNotes::saveViews(const QString& folder, const std::vector<SavedView>& views) {
    Json list = Json::array();
    for (const SavedView& view : views) {
        list.push_back(view.toJson());
    }
    return write(folder, QString::fromLatin1(kViewsFileName), kViewsKey, list);
}

}  // namespace qv
