#pragma once

#include "model_orientation/bow_axis.h"

#include <QString>
#include <optional>

namespace qv {

inline constexpr char kOrientationFileName[] = "orientation.json";

// The bow direction of one open model, kept in the model folder's orientation.json as
// {"format":1,"bow":"plusX"}. UI thread, synchronous.
class ModelOrientation {
public:
    // Always a holder; the bow is none when the file is missing, unreadable, not format 1, or names no
    // axis exactly ("PlusX" is not "plusX"). Never writes, never throws.
    static ModelOrientation load(const QString& folder);

    // The folder's orientation.json.
    const QString& file() const { return file_; }
    const std::optional<BowAxis>& bow() const { return bow_; }

    // Sets the bow and replaces the file safely (the folder must exist). A file-system failure is
    // ignored: the choice then lives in memory only.
    void setBow(BowAxis axis);

private:
    explicit ModelOrientation(QString file) : file_(std::move(file)) {}

    QString file_;
    std::optional<BowAxis> bow_;
};

}  // namespace qv
