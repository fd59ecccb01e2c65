#pragma once
// The exception family of the package and mesh-file readers.
//
// Every failure of reading a package is a ModelError. what() is the complete, ready message (Turkish
// for package errors, English for mesh-file errors); file() names the file concerned and position()
// the place inside it when one is known (a byte offset, an object index or a record number; see the
// throwing function's comment).

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace kv::model {

class ModelError : public std::runtime_error {
public:
    explicit ModelError(const std::string& message, std::string file = {},
                        std::optional<std::uint64_t> position = std::nullopt)
        : std::runtime_error(message), file_(std::move(file)), position_(position) {}

    const std::string& file() const noexcept { return file_; }
    std::optional<std::uint64_t> position() const noexcept { return position_; }

private:
    std::string file_;
    std::optional<std::uint64_t> position_;
};

// Failure to read manifest.json, objects.jsonl or objects.idx.
class PackageError : public ModelError {
public:
    enum class Kind { Unreadable, Corrupt, UnsupportedFormat };

    PackageError(Kind kind, const std::string& message, std::string file = {},
                 std::optional<std::uint64_t> position = std::nullopt)
        : ModelError(message, std::move(file), position), kind_(kind) {}

    Kind kind() const noexcept { return kind_; }

    // "paket okunamadı: {os text}"
    static PackageError unreadable(const std::string& os_text, std::string file);
    // "paket bozuk: {detail}"; position is the object index for objects.jsonl, else absent.
    static PackageError corrupt(const std::string& detail, std::string file,
                                std::optional<std::uint64_t> position = std::nullopt);
    // "desteklenmeyen paket biçimi: {format}"
    static PackageError unsupported_format(std::uint64_t format, std::string file);

private:
    Kind kind_;
};

}  // namespace kv::model
