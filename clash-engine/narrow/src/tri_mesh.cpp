#include <clash_engine/narrow/tri_mesh.h>

#include <cmath>
#include <utility>

namespace kv::clash {

Aabb triangle_box(const Triangle& t) noexcept {
  Aabb box{t.c0, t.c0};
  for (const Point3* c : {&t.c1, &t.c2}) {
    for (int a = 0; a < 3; ++a) {
      box.min[a] = (*c)[a] < box.min[a] ? (*c)[a] : box.min[a];
      box.max[a] = (*c)[a] > box.max[a] ? (*c)[a] : box.max[a];
    }
  }
  return box;
}

std::optional<TriMesh> TriMesh::create(std::span<const double> positions,
                                       std::span<const std::uint32_t> indices) {
  if (indices.empty() || positions.size() % 3 != 0 || indices.size() % 3 != 0) return std::nullopt;
  const std::size_t vertex_count = positions.size() / 3;
  const std::size_t triangle_count = indices.size() / 3;

  // Every index is checked before any vertex is read, so the loop below reads no vertex out of
  // range; which check fails first makes no difference, since every failure gives no mesh.
  std::uint32_t largest = 0;
  for (const std::uint32_t index : indices) largest = index > largest ? index : largest;
  if (largest >= vertex_count) return std::nullopt;

  TriMesh mesh;
  // Reserved, not sized: every record is written once, so nothing is zero-filled first.
  mesh.triangles_.reserve(triangle_count);
  std::vector<Aabb> boxes;
  boxes.reserve(triangle_count);
  // x - x is 0 for a finite x and NaN for an infinite or NaN one, and a NaN stays in the sum: the
  // sum is 0 exactly when every coordinate of a used vertex is finite.
  double non_finite = 0.0;
  const double* const p = positions.data();
  const std::uint32_t* const ix = indices.data();
  for (std::size_t t = 0; t < triangle_count; ++t) {
    const double* a = p + 3 * static_cast<std::size_t>(ix[3 * t]);
    const double* b = p + 3 * static_cast<std::size_t>(ix[3 * t + 1]);
    const double* c = p + 3 * static_cast<std::size_t>(ix[3 * t + 2]);
    const Triangle triangle{{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]}};
    for (int k = 0; k < 3; ++k) {
      non_finite += (a[k] - a[k]) + (b[k] - b[k]) + (c[k] - c[k]);
    }
    mesh.triangles_.push_back(triangle);
    boxes.push_back(triangle_box(triangle));
  }
  if (non_finite != 0.0) return std::nullopt;
  mesh.bvh_ = spatial::Bvh::build_owning(std::move(boxes));
  if (mesh.bvh_.empty()) return std::nullopt;
  mesh.bounds_ = mesh.bvh_.nodes()[0].bounds;
  return mesh;
}

}  // namespace kv::clash
