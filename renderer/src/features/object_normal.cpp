// Dominant face direction of an object: triangle normals bucketed on a grid of 1/32 per component
// and weighted by area. Opposite normals share a bucket, so a plate's two faces count together.
#include <cmath>
#include <unordered_map>
#include <vector>

#include "analysis_state.h"

namespace kvr::detail {

namespace {

// Components below this count as zero when choosing which component decides the orientation.
constexpr double kSignificant = 1e-6;
constexpr double kBucketsPerUnit = 32.0;

struct Bucket {
    double area = 0.0;
    analysis::Vec3 sum{0.0, 0.0, 0.0};
};

std::uint64_t bucketKey(const analysis::Vec3& n) {
    const auto cell = [](double c) {
        return static_cast<std::uint64_t>(std::lround(kBucketsPerUnit * c) + 64);
    };
    return (cell(n.x) << 32) + (cell(n.y) << 16) + cell(n.z);
}

}  // namespace

bool objectNormal(const MeshView& mesh, float normal[3], float* areaFraction) {
    using analysis::Vec3;
    std::unordered_map<std::uint64_t, std::size_t> slot;
    std::vector<Bucket> buckets;  // in order of first use, which breaks ties of equal area
    double total = 0.0;
    for (std::size_t i = 0; i + 2 < mesh.indexCount; i += 3) {
        Vec3 p[3];
        for (int c = 0; c < 3; ++c) {
            const float* q = mesh.xyz + 3 * std::size_t{mesh.indices[i + c] - mesh.indexBase};
            p[c] = {q[0], q[1], q[2]};
        }
        const Vec3 n = analysis::cross(p[1] - p[0], p[2] - p[0]);
        const double s = analysis::length(n);
        if (!(s > 0.0) || !std::isfinite(s)) continue;
        Vec3 u{n.x / s, n.y / s, n.z / s};
        const double decider = std::fabs(u.x) > kSignificant   ? u.x
                               : std::fabs(u.y) > kSignificant ? u.y
                                                               : u.z;
        if (decider < 0.0) u = {-u.x, -u.y, -u.z};
        const auto [it, added] = slot.try_emplace(bucketKey(u), buckets.size());
        if (added) buckets.emplace_back();
        Bucket& b = buckets[it->second];
        b.area += s;
        b.sum = b.sum + s * u;
        total += s;
    }
    if (buckets.empty() || !(total > 0.0)) return false;
    const Bucket* best = &buckets.front();
    for (const Bucket& b : buckets) {
        if (b.area > best->area) best = &b;
    }
    const Vec3 d = analysis::unit(best->sum);
    normal[0] = static_cast<float>(d.x);
    normal[1] = static_cast<float>(d.y);
    normal[2] = static_cast<float>(d.z);
    *areaFraction = static_cast<float>(best->area / total);
    return true;
}

}  // namespace kvr::detail
