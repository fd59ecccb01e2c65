#include <clash_engine/narrow/tri_mesh.h>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace kv::clash {

namespace {

std::atomic<bool> prefault_on{false};
// The end of the main heap (rounded down to a page) when the previous mesh was built; 0 before the
// first build.
std::atomic<std::uintptr_t> heap_end_seen{0};

std::uintptr_t page_size() noexcept {
  static const auto size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

// Asks for the pages of [first, end) (page-aligned) in one call. Failure (an old kernel, a range
// that is no longer mapped) only leaves the pages to ordinary faults.
void populate(std::uintptr_t first, std::uintptr_t end) noexcept {
#ifdef MADV_POPULATE_WRITE
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)first;
  (void)end;
#endif
}

// Called after the arrays of a new mesh are reserved and before they are written. Small arrays
// come from the main heap: whatever the heap grew by since the previous build (this mesh's
// arrays and the last few hundred kilobytes of heap padding) is taken in one call. A large array
// may be a mapping of its own: the whole pages inside it are taken the same way.
void prefault_for_writing(std::initializer_list<std::pair<const void*, std::size_t>> arrays) noexcept {
  if (!prefault_on.load(std::memory_order_relaxed)) return;
  const std::uintptr_t page = page_size();
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(::sbrk(0)) / page * page;
  const std::uintptr_t seen = heap_end_seen.exchange(end, std::memory_order_relaxed);
  // The first build and a heap that grew by more than any mesh needs (a large free block at the
  // top would only be made resident early) are left alone.
  constexpr std::uintptr_t kLargestGrowth = std::uintptr_t{64} << 20;
  if (seen != 0 && end > seen && end - seen <= kLargestGrowth) populate(seen, end);
  constexpr std::size_t kOwnMapping = 128 * 1024;
  for (const auto& [data, bytes] : arrays) {
    if (bytes < kOwnMapping) continue;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    if (start >= seen && start < end) continue;  // in the heap part just taken
    populate((start + page - 1) / page * page, (start + bytes) / page * page);
  }
}

}  // namespace

void set_prefault_mesh_memory(bool on) noexcept { prefault_on.store(on, std::memory_order_relaxed); }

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
  prefault_for_writing({{mesh.triangles_.data(), triangle_count * sizeof(Triangle)},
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
