#include <clash_engine/narrow/tri_mesh.h>

#include <cmath>
#include <utility>

#include <spatial_index/page_prefault.h>

namespace kv::clash {

void set_prefault_mesh_memory(bool on) noexcept { spatial::set_prefault_new_memory(on); }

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

  TriMesh mesh;
  // Reserved, not sized: every record is written once, so nothing is zero-filled first.
  mesh.triangles_.reserve(triangle_count);
  std::vector<Aabb> boxes;
  boxes.reserve(triangle_count);
  spatial::prefault_new_memory({{mesh.triangles_.data(), triangle_count * sizeof(Triangle)},
                                {boxes.data(), triangle_count * sizeof(Aabb)}});
  for (std::size_t t = 0; t < triangle_count; ++t) {
    Point3 corners[3];
    for (int c = 0; c < 3; ++c) {
      const std::uint32_t index = indices[3 * t + static_cast<std::size_t>(c)];
      if (index >= vertex_count) return std::nullopt;
      const double* v = positions.data() + 3 * static_cast<std::size_t>(index);
      if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) return std::nullopt;
      corners[c] = {v[0], v[1], v[2]};
    }
    mesh.triangles_.push_back({corners[0], corners[1], corners[2]});
    boxes.push_back(triangle_box(mesh.triangles_.back()));
  }
  mesh.bvh_ = spatial::Bvh::build_owning(std::move(boxes));
  if (mesh.bvh_.empty()) return std::nullopt;
  mesh.bounds_ = mesh.bvh_.nodes()[0].bounds;
  return mesh;
}

}  // namespace kv::clash
