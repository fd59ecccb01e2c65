#pragma once

#include <measure/measure_vector.h>

#include <optional>

namespace qv::detail {

// `v` scaled to unit length, or none when v is zero or not finite. A vector this gave comes back
// bit for bit unchanged.
std::optional<Vec3d> unitVector(const Vec3d& v);

}  // namespace qv::detail
