#include <app_data/background_writes.h>
#include <app_data/safe_file_write.h>
#include <model_files/model_file_io.h>
#include <model_files/model_notes.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

namespace qv {

using Json = nlohmann::ordered_json;

namespace {

constexpr char kMeasurementsKey[] = "measurements";
constexpr char kViewsKey[] = "views";

QString filePath(const QString& folder, const QString& fileName) {
    return QDir(folder).filePath(fileName);
}

}  // namespace

Json ModelNotes::read(const QString& folder, const QString& fileName, const char* key) {
    if (folder.isEmpty()) {
        return Json::array();
    }
    // A rewrite still on the background writer is the newer state.
    waitForBackgroundWrites();
    const std::optional<Json> object = readModelFileObject(filePath(folder, fileName));
    if (!object) {
        return Json::array();
    }
    const auto list = object->find(key);
    if (list == object->end() || !list->is_array()) {
        return Json::array();
    }
    return *list;
}

bool ModelNotes::write(const QString& folder, const QString& fileName, const char* key, const Json& list) {
    if (folder.isEmpty()) {
        return false;
    }
    const QString path = filePath(folder, fileName);
    if (!list.is_array() || list.empty()) {
        // A symlink counts as the file itself: remove the link, never what it points to.
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink()) {
            return true;
        }
        return QFile::remove(path);
    }
    Json content = Json::object();
    content["format"] = 1;
    content[key] = list;
    return writeFileReplacing(path, encodeModelFile(content));
}

std::vector<MeasurementPtr> ModelNotes::loadMeasurements(const QString& folder) {
    std::vector<MeasurementPtr> measurements;
    for (const Json& record : read(folder, QString::fromLatin1(kMeasurementsFileName), kMeasurementsKey)) {
        if (std::optional<Measurement> measurement = Measurement::fromJson(record)) {
            measurements.push_back(std::make_shared<const Measurement>(std::move(*measurement)));
        }
    }
    return measurements;
}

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
    std::vector<SavedView> views;
    for (const Json& record : read(folder, QString::fromLatin1(kViewsFileName), kViewsKey)) {
        if (std::optional<SavedView> view = SavedView::fromJson(record)) {
            views.push_back(std::move(*view));
        }
    }
    return views;
}

bool ModelNotes::saveViews(const QString& folder, const std::vector<SavedView>& views) {
    Json list = Json::array();
    for (const SavedView& view : views) {
        list.push_back(view.toJson());
    }
    return write(folder, QString::fromLatin1(kViewsFileName), kViewsKey, list);
}

}  // namespace qv
