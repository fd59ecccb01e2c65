#pragma once

#include <cstddef>

namespace qv {

// Writes all `size` bytes at `data` to `fd`, retrying short writes and interrupted calls. False when
// the write fails, with errno saying why (EIO when the system wrote nothing without an error). Any
// thread.
bool writeAll(int fd, const char* data, std::size_t size);

// Flushes the entries of `folder` (a native path) to disk, which makes renames and new names in it
// durable. Some file systems refuse fsync on a folder; the entries exist then all the same, so that is
// not reported. Any thread.
void syncFolder(const char* folder);

}  // namespace qv
