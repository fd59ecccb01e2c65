#include "ship_fixtures.h"

#include <cmath>
#include <random>

namespace kv::clash::bench {

ObjectId bench_id(std::uint64_t n) {
  ObjectId id;
  // Spread the number over the high bytes too, as random UUIDs would be.
  const std::uint64_t mixed = n * 0x9E3779B97F4A7C15ull;
  for (int k = 0; k < 8; ++k) {
    id.bytes[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(mixed >> (56 - 8 * k));
    id.bytes[static_cast<std::size_t>(15 - k)] = static_cast<std::uint8_t>(n >> (8 * k));
  }
  return id;
}

std::vector<BroadObject> ship_objects(std::size_t count, std::uint32_t groups, std::uint32_t seed) {
  std::mt19937_64 rng(seed);
  // A 200 m x 40 m x 30 m hull; half the parts are small fittings and profiles, the rest plates and
  // pipe runs that stretch along one axis.
  std::uniform_real_distribution<double> x(0, 200000), y(-20000, 20000), z(0, 30000);
  std::uniform_real_distribution<double> small(20, 400), long_side(1000, 8000), thin(6, 30);
  std::vector<BroadObject> objects(count);
  for (std::size_t k = 0; k < count; ++k) {
    spatial::Point3 size;
    switch (rng() % 4) {
      case 0:
      case 1:
        size = {small(rng), small(rng), small(rng)};
        break;
      case 2:
        size = {long_side(rng), small(rng), thin(rng)};  // plate or profile along x
        break;
      default:
        size = {small(rng), small(rng), long_side(rng)};  // vertical pipe run
        break;
    }
    const spatial::Point3 lo = {x(rng), y(rng), z(rng)};
    objects[k] = {bench_id(k),
                  spatial::Aabb{lo, {lo[0] + size[0], lo[1] + size[1], lo[2] + size[2]}},
                  static_cast<std::uint32_t>(k % groups)};
  }
  return objects;
}

TriMesh box_mesh(const spatial::Point3& lo, const spatial::Point3& hi, std::size_t triangles) {
  // Six faces of g x g cells, two triangles per cell.
  const auto g = static_cast<std::size_t>(
      std::max(1.0, std::round(std::sqrt(static_cast<double>(triangles) / 12.0))));
  std::vector<double> positions;
  std::vector<std::uint32_t> indices;
  for (int axis = 0; axis < 3; ++axis) {
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (int side = 0; side < 2; ++side) {
      const auto base = static_cast<std::uint32_t>(positions.size() / 3);
      for (std::size_t i = 0; i <= g; ++i) {
        for (std::size_t j = 0; j <= g; ++j) {
          spatial::Point3 p;
          p[axis] = side == 0 ? lo[axis] : hi[axis];
          p[u] = lo[u] + (hi[u] - lo[u]) * static_cast<double>(i) / static_cast<double>(g);
          p[v] = lo[v] + (hi[v] - lo[v]) * static_cast<double>(j) / static_cast<double>(g);
          positions.insert(positions.end(), p.begin(), p.end());
        }
      }
      const auto row = static_cast<std::uint32_t>(g + 1);
      for (std::uint32_t i = 0; i < g; ++i) {
        for (std::uint32_t j = 0; j < g; ++j) {
          const std::uint32_t a = base + i * row + j, b = a + row, c = a + 1, d = b + 1;
          // Wind outward on both sides.
          if (side == 1) {
            indices.insert(indices.end(), {a, b, d, a, d, c});
          } else {
            indices.insert(indices.end(), {a, d, b, a, c, d});
          }
        }
      }
    }
  }
  return *TriMesh::create(positions, indices);
}

}  // namespace kv::clash::bench
