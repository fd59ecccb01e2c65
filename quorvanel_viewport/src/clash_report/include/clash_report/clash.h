#pragma once

#include <model_package/model_layer.h>

#include <QStringList>
#include <cstdint>

namespace qv {

// The shape class the clash program gives a penetration. `end`: the end of a pipe or profile lying
// inside the other part; `crossing`: a long part passing through the other; `small`: one of the two
// parts is very small; `other`: every clash that needs a look (also every clearance clash).
enum class ClashShape : std::uint8_t { other, end, crossing, small };

// One clash of a report. Immutable value; points in world millimetres.
struct Clash {
    // Index into the report's rules (one-package report); 0 in a report between two models.
    qint64 rule = 0;
    // Object ids (UUID text as written by the clash program). In a report between two models `first`
    // is an object of the first model.
    QString first;
    QString second;
    // For a clearance clash the gap between the parts (0 when they touch); 0 for a penetration.
    double distanceMm = 0.0;
    Vec3 pointFirstMm{};
    Vec3 pointSecondMm{};
    ClashShape shape = ClashShape::other;
    // True for a penetration, false for a clearance violation.
    bool penetration = false;
    // Whether the distance was confirmed on exact geometry (false: measured on the display meshes).
    bool exact = false;

    // The midpoint of the two witness points, coordinate by coordinate.
    Vec3 centerMm() const;

    friend bool operator==(const Clash&, const Clash&) = default;
};

// One rule of a one-package report: the minimum clearance it asked for, 0 meaning penetrations only.
struct ClashRule {
    double clearanceMm = 0.0;

    friend bool operator==(const ClashRule&, const ClashRule&) = default;
};

// The analysis counters of a report that the app keeps.
struct ClashSummary {
    qint64 analysedObjects = 0;
    qint64 hiddenObjects = 0;
    qint64 objectsWithoutMesh = 0;
    qint64 approximateObjects = 0;
    qint64 incompleteObjects = 0;
    qint64 penetrations = 0;
    qint64 clearanceViolations = 0;

    // One Turkish sentence per counter above 0, in this order: objects without mesh, approximate
    // (SubD) objects, incomplete objects, hidden objects; each the decimal count followed by its text.
    // Shown through qv::tr, whose templates match them.
    QStringList warnings() const;

    friend bool operator==(const ClashSummary&, const ClashSummary&) = default;
};

}  // namespace qv
