#include <benchmark/benchmark.h>

#include <malloc.h>

// Programs of this project set glibc's allocator like this at start (large blocks are reused instead
// of being returned to the kernel and faulted in again); the figures are taken under the same setting.
int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
