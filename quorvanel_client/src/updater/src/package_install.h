#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace qv::detail {

// Messages of the updater (Turkish; the host passes them through the translation).
inline constexpr const char* kCorruptDownload = "İnen güncelleme dosyası bozuk; yeniden deneyin.";
inline constexpr const char* kInvalidPackage = "Güncelleme paketi geçersiz; kurulmadı.";

// The folder downloads go to: "guncelleme-indirilen" in `dataFolder`, created 0700 and made private
// when it exists. Throws std::runtime_error (Turkish text) when it is not a folder of ours.
std::filesystem::path privateDownloadFolder(const std::filesystem::path& dataFolder);

// Opens `file` for writing, truncated, mode 0600, not through a link. Throws std::runtime_error.
int openDownloadForWriting(const std::filesystem::path& file);

// Everything install does before the program is started, on an open package file `fd` (read from
// its start): checks that it holds `size` bytes with the SHA-256 `sha256` (UpdateFailure with
// kCorruptDownload otherwise), unpacks it into a new "releases/<version>" of `dataFolder` with the
// entry checks (UpdateFailure with kInvalidPackage; nothing of it is then left) and points the
// "current" link there. Returns the program to start: "<dataFolder>/current/quorvanel_client".
// Any thread.
std::filesystem::path installPackage(int fd, std::int64_t size, const std::string& sha256,
                                     const std::filesystem::path& dataFolder, const std::string& version,
                                     std::int64_t maxUnpackedBytes);

}  // namespace qv::detail
