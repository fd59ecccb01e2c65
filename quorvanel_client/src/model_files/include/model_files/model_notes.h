#pragma once

#include <measure/measurement.h>
#include <model_files/saved_view.h>

#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <vector>

namespace qv {

inline constexpr char kMeasurementsFileName[] = "measurements.json";
inline constexpr char kViewsFileName[] = "views.json";

// The measurements and saved views kept in a model's folder (the open model's own package folder),
// each as {"format": 1, key: [records]} without indentation. Reading is strict and quiet: a missing,
// unreadable or malformed file is an empty list, records the reader refuses are skipped, nothing is
// reported and nothing is written. A file read with anything lost is marked (markReadWithLoss), so its
// first rewrite keeps a copy. Writing replaces the file whole (replaceKeepingLost), or deletes it when
// the list is empty; the folder must exist. Reading first waits for the writes handed to the
// background writer (the viewer saves measurements there). No instance state; synchronous, any thread.
class ModelNotes {
public:
    static std::vector<MeasurementPtr> loadMeasurements(const QString& folder);
    // False on a file-system failure (the previous file then stays as it was).
    static bool saveMeasurements(const QString& folder, const std::vector<MeasurementPtr>& measurements);

    static std::vector<SavedView> loadViews(const QString& folder);
    static bool saveViews(const QString& folder, const std::vector<SavedView>& views);

    // The array under `key` of the folder's file `fileName` when the file reads as format 1 and the
    // value is an array; otherwise an empty array.
    static nlohmann::ordered_json read(const QString& folder, const QString& fileName, const char* key);
    // Writes {"format": 1, key: list} for a non-empty array; deletes the file for an empty one (true
    // when it is gone afterwards). False on any file-system failure.
    static bool write(const QString& folder, const QString& fileName, const char* key,
                      const nlohmann::ordered_json& list);
};

}  // namespace qv
