/*
 * Implements the out-of-line box operations: the validity check in create, a union that tolerates
 * NaN, uniform growth and the Euclidean gap between boxes.
 */
#include <spatial_index/aabb.h>

#include <cmath>

namespace kv::spatial {

namespace {
// min/max that take the other operand when one is NaN, without a libm call in the build's hot path.
double lower(double a, double b) noexcept { return (b < a || a != a) ? b : a; }
// The test a != a holds only for NaN, so a NaN a yields b, while a NaN b fails both tests and
// yields a.
double upper(double a, double b) noexcept { return (b > a || a != a) ? b : a; }
}  // namespace

std::optional<Aabb> Aabb::create(const Point3& min, const Point3& max) noexcept {
  for (int k = 0; k < 3; ++k) {
    if (!std::isfinite(min[k]) || !std::isfinite(max[k]) || min[k] > max[k]) return std::nullopt;
  }
  return Aabb{min, max};
}

Aabb Aabb::merged(const Aabb& other) const noexcept {
  Aabb out;
  for (int k = 0; k < 3; ++k) {
    out.min[k] = lower(min[k], other.min[k]);
    out.max[k] = upper(max[k], other.max[k]);
  }
  return out;
}

Aabb Aabb::grown(double margin) const noexcept {
  return Aabb{{min[0] - margin, min[1] - margin, min[2] - margin},
              {max[0] + margin, max[1] + margin, max[2] + margin}};
}

double Aabb::distance(const Aabb& other) const noexcept {
  double sum = 0.0;
  for (int k = 0; k < 3; ++k) {
    // The larger of the two one-sided gaps is positive only when the boxes are apart on this axis;
    // x of [0,1] against [4,5] gives -5 and 3, so 3.
    double d = min[k] - other.max[k];
    const double d2 = other.min[k] - max[k];
    if (d2 > d) d = d2;
    if (d > 0.0) sum += d * d;
  }
  return std::sqrt(sum);
}

}  // namespace kv::spatial
