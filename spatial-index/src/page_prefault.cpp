#include <spatial_index/page_prefault.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace kv::spatial {

namespace {

std::atomic<bool> prefault_on{false};
// The end of the main heap (rounded down to a page) at the previous call; 0 before the first.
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

}  // namespace

void set_prefault_new_memory(bool on) noexcept { prefault_on.store(on, std::memory_order_relaxed); }

void prefault_new_memory(std::initializer_list<std::pair<const void*, std::size_t>> arrays) noexcept {
  if (!prefault_on.load(std::memory_order_relaxed)) return;
  const std::uintptr_t page = page_size();
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(::sbrk(0)) / page * page;
  const std::uintptr_t seen = heap_end_seen.exchange(end, std::memory_order_relaxed);
  // The heap part taken is the growth up to the end of the last listed array in it: the heap's
  // padding behind that is left to be faulted in if it is ever used, so nothing becomes resident
  // that would not be otherwise. The first call and a heap that grew by more than any one mesh
  // needs are left to ordinary faults as well.
  constexpr std::uintptr_t kLargestGrowth = std::uintptr_t{64} << 20;
  const bool grew = seen != 0 && end > seen && end - seen <= kLargestGrowth;
  std::uintptr_t reach = seen;
  constexpr std::size_t kOwnMapping = 128 * 1024;
  for (const auto& [data, bytes] : arrays) {
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    if (grew && start >= seen && start < end) {
      const std::uintptr_t last = start + bytes;
      if (last > reach) reach = last;
    } else if (bytes >= kOwnMapping) {
      populate((start + page - 1) / page * page, (start + bytes) / page * page);
    }
  }
  if (grew) populate(seen, std::min(end, (reach + page - 1) / page * page));
}

}  // namespace kv::spatial
