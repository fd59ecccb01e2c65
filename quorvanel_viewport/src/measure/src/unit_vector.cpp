#include "unit_vector.h"

#include <limits>

namespace qv::detail {

namespace {

// A vector scaled to unit length has a computed length within about two rounding steps of 1, and
// scaling it again could change its last bits. Lengths this close to 1 count as unit and the vector
// is kept as it is, so making a vector unit twice gives the same bits (an entity read back from JSON
// equals the one written).
constexpr double kUnitSlack = 4 * std::numeric_limits<double>::epsilon();

}  // namespace

std::optional<Vec3d> unitVector(const Vec3d& v) {
    if (!vec::isFinite(v)) {
        return std::nullopt;
    }
    const double length = vec::norm(v);
    if (!(length > 0) || !std::isfinite(length)) {
        return std::nullopt;
    }
    if (std::abs(length - 1.0) <= kUnitSlack) {
        return v;
    }
    return Vec3d{v[0] / length, v[1] / length, v[2] / length};
}

}  // namespace qv::detail
