// Principal axis of a mesh's corners by power iteration on their scatter matrix, with a fixed step
// count so that its cost does not depend on convergence.
#include <clash_engine/narrow/penetration_shape.h>

#include <bit>
#include <cmath>

#include "vec3.h"

namespace kv::clash {

using namespace detail;

namespace {

constexpr int kPowerSteps = 64;

// Signed order of this key is the IEEE total order of doubles.
std::int64_t total_key(double v) noexcept {
  const auto bits = std::bit_cast<std::int64_t>(v);
  return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

}  // namespace

std::optional<AxisFrame> principal_axis(std::span<const Triangle> triangles) noexcept {
  if (triangles.empty()) return std::nullopt;
  Point3 sum{0, 0, 0};
  for (const Triangle& t : triangles) {
    sum = add(sum, t.c0);
    sum = add(sum, t.c1);
    sum = add(sum, t.c2);
  }
  AxisFrame frame;
  frame.centroid = scale(sum, 1.0 / (3.0 * static_cast<double>(triangles.size())));

  double c[3][3] = {};
  for (const Triangle& t : triangles) {
    for (const Point3* corner : {&t.c0, &t.c1, &t.c2}) {
      const Point3 d = sub(*corner, frame.centroid);
      for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) c[r][k] += d[r] * d[k];
      }
    }
  }

  // Start on the coordinate axis of the largest diagonal entry; ties go to the later axis.
  const int xy = total_key(c[0][0]) > total_key(c[1][1]) ? 0 : 1;
  const int start = total_key(c[xy][xy]) > total_key(c[2][2]) ? xy : 2;
  Point3 v{0, 0, 0};
  v[static_cast<std::size_t>(start)] = 1.0;
  for (int step = 0; step < kPowerSteps; ++step) {
    const Point3 next = {c[0][0] * v[0] + c[0][1] * v[1] + c[0][2] * v[2],
                         c[1][0] * v[0] + c[1][1] * v[1] + c[1][2] * v[2],
                         c[2][0] * v[0] + c[2][1] * v[1] + c[2][2] * v[2]};
    const double len_sq = length_sq(next);
    const double len = std::sqrt(len_sq);
    if (len_sq == 0.0 || !std::isfinite(len)) return std::nullopt;
    v = scale(next, 1.0 / len);
  }
  frame.axis = v;

  double largest_r_sq = 0.0;
  bool first = true;
  for (const Triangle& t : triangles) {
    for (const Point3* corner : {&t.c0, &t.c1, &t.c2}) {
      const Point3 d = sub(*corner, frame.centroid);
      const double s = dot(d, v);
      if (first || s < frame.min_along) frame.min_along = s;
      if (first || s > frame.max_along) frame.max_along = s;
      first = false;
      const double r_sq = length_sq(d) - s * s;
      if (r_sq > largest_r_sq) largest_r_sq = r_sq;
    }
  }
  frame.width = 2.0 * std::sqrt(largest_r_sq > 0.0 ? largest_r_sq : 0.0);
  return frame;
}

}  // namespace kv::clash
