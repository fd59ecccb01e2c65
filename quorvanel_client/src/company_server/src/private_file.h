#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qv::detail {

// Files that hold the device id and the sealed account data. Sealing keys derive from the device-id
// file, so both are kept readable by the user only: files 0600 in a 0700 folder. Any thread; the
// callers never write the same file from two threads at once.

// Creates `folder` with any missing parents, each new one with mode 0700, and removes group and other
// access from `folder` itself when it already exists. Throws AccountFileError on failure, with
// `what` (a Turkish noun phrase naming the file) in its message.
void ensurePrivateFolder(const std::filesystem::path& folder, std::string_view what);

// Replaces `target` with `content`: writes "<target>.yeni" (mode 0600), flushes it to disk, renames it
// over `target` and flushes the folder, so that a crash leaves either the old or the new file whole.
// Creates the folder as ensurePrivateFolder does. Throws AccountFileError on failure, leaving `target`
// unchanged.
void replacePrivateFile(const std::filesystem::path& target, std::string_view content, std::string_view what);

// The whole content of `file`, or nothing when it does not exist or cannot be read (a folder, a read
// error). Never throws but std::bad_alloc.
std::optional<std::string> readWholeFile(const std::filesystem::path& file);

}  // namespace qv::detail
