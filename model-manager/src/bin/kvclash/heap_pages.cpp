#include "heap_pages.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace kv::kvclash {

namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr std::string_view kHeapHugePagesKey = "glibc.malloc.hugetlb=";
constexpr std::string_view kHeapHugePages = "glibc.malloc.hugetlb=1";

}  // namespace

std::optional<std::string> tunables_with_heap_huge_pages(const char* current) {
    if (!current || !*current) return std::string(kHeapHugePages);
    const std::string_view tunables = current;
    // Settings are name=value pairs separated by colons.
    for (std::size_t at = 0; at <= tunables.size();) {
        const std::size_t end = std::min(tunables.find(':', at), tunables.size());
        if (tunables.substr(at, end - at).starts_with(kHeapHugePagesKey)) return std::nullopt;
        at = end + 1;
    }
    return std::string(tunables) + ":" + std::string(kHeapHugePages);
}

void restart_with_heap_huge_pages(char** argv) {
    const char* current = std::getenv(kTunables);
    const std::optional<std::string> before = current ? std::optional<std::string>(current) : std::nullopt;
    const std::optional<std::string> tunables = tunables_with_heap_huge_pages(current);
    if (!tunables) return;
    // The program's own file by its path, not through /proc/self/exe: the process takes its name from
    // the path it is started with, and tools find it by that name.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || ::setenv(kTunables, tunables->c_str(), 1) != 0) return;
    ::execv(self.c_str(), argv);
    if (before) {
        ::setenv(kTunables, before->c_str(), 1);
    } else {
        ::unsetenv(kTunables);
    }
}

}  // namespace kv::kvclash
