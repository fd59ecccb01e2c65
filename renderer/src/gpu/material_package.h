// The compiled kv_flat material package, carried by the library as data (generated at build time).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr::detail {

extern const std::uint8_t kv_flat_package[];
extern const std::size_t kv_flat_package_size;

}  // namespace kvr::detail
