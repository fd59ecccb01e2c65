// Entry point of the feature analysis: runs the stages in their fixed order on one object.
#include "analysis_state.h"

namespace kvr::detail {

std::shared_ptr<const Features> analyzeFeatures(const MeshView& mesh) {
    auto features = std::make_shared<Features>();
    // An empty mesh or missing positions give an empty record, and no stage runs.
    if (mesh.vertexCount == 0 || mesh.xyz == nullptr) return features;
    analysis::State state;
    state.out = features.get();
    // Each stage reads the State fields that the stages before it filled, so the order is fixed.
    analysis::buildTopology(mesh, state);
    analysis::buildFeatureLines(state);
    analysis::buildFormEdges(state);
    return features;
}

// Computes the normal from the record's stored float positions widened to double. A zero or NaN
// length yields the zero vector.
void triangleNormal(const Features& features, std::size_t triangle, double normal[3]) {
    using analysis::Vec3;
    const float* pos = features.positions.data();
    Vec3 p[3];
    for (int c = 0; c < 3; ++c) {
        const float* q = pos + 3 * std::size_t{features.triangles[3 * triangle + c]};
        p[c] = {q[0], q[1], q[2]};
    }
    const Vec3 n = analysis::cross(p[1] - p[0], p[2] - p[0]);
    const double len = analysis::length(n);
    if (!(len > 0.0)) {
        normal[0] = normal[1] = normal[2] = 0.0;
        return;
    }
    normal[0] = n.x / len;
    normal[1] = n.y / len;
    normal[2] = n.z / len;
}

}  // namespace kvr::detail
