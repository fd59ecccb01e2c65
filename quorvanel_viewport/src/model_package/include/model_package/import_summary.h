#pragma once

#include <QStringList>

namespace qv {

// The import counters of a package (manifest "summary"). Immutable value.
struct ImportSummary {
    qint64 objectCount = 0;
    qint64 surfacesWithoutMesh = 0;
    qint64 incompleteMeshes = 0;
    qint64 approximateSubdMeshes = 0;
    qint64 unresolvedInstances = 0;
    qint64 tessellationFailedFaces = 0;
    qint64 coarsenedMeshes = 0;
    qint64 syntheticSourceIds = 0;

    // One Turkish sentence per counter above 0, in a fixed order (surfaces without mesh, incomplete
    // meshes, failed faces, SubD, coarsened, unresolved instances, synthetic ids), each the counter's
    // decimal value followed by its text. Shown through qv::tr, whose templates match them.
    QStringList warnings() const;

    friend bool operator==(const ImportSummary&, const ImportSummary&) = default;
};

}  // namespace qv
