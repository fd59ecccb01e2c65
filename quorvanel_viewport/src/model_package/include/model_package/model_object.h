#pragma once

#include <model_package/model_layer.h>

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

// A user-string list of an object: key and value pairs in the order of the object's record.
using UserStrings = std::vector<std::pair<QString, QString>>;

// One object of a package, made from its line of objects.jsonl. Immutable value; lengths in model
// millimetres.
struct ModelObject {
    int renderId = 0;  // object index + 1
    QString objectId;  // UUID text as stored
    QString sourceId;
    QString name;
    // The trimmed value of the package's name attribute, or `name` when that is unset, absent or blank.
    QString label;
    std::optional<QString> instanceName;
    // The grouping's layer when the package has a grouping, else the record's "layer"; none for none.
    std::optional<int> layer;
    QString geometry;
    bool hasMesh = false;
    std::optional<double> deflectionMm;
    bool coarsened = false;
    std::optional<Vec3> boundsMinMm;
    std::optional<Vec3> boundsMaxMm;
    std::optional<Vec3> sizeMm;  // boundsMax - boundsMin
    std::optional<std::vector<double>> extentMm;
    UserStrings userStrings;

    // The value of a user string, or none.
    std::optional<QString> userString(const QString& key) const;

    // The label, or "(adsız)" when it is empty; with a non-empty instance name: instance name, " — ",
    // then that text. Turkish; pass through qv::tr when shown.
    QString displayName() const;

    // "1200 × 8.5 × 300 mm" from extentMm, else sizeMm; none without either. Values below 20 that are
    // not whole get one decimal, the others none.
    std::optional<QString> dimensionsLabel() const;

    friend bool operator==(const ModelObject&, const ModelObject&) = default;
};

}  // namespace qv
