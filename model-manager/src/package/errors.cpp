/*
 * Builds the three kinds of PackageError. Each puts a fixed Turkish prefix before its detail,
 * operating system text or format number and keeps the package file's name; only corrupt also
 * carries an optional position.
 */
#include "model_manager/errors.h"

namespace kv::model {

PackageError PackageError::unreadable(const std::string& os_text, std::string file) {
    return PackageError(Kind::Unreadable, "paket okunamadı: " + os_text, std::move(file));
}

PackageError PackageError::corrupt(const std::string& detail, std::string file,
                                   std::optional<std::uint64_t> position) {
    return PackageError(Kind::Corrupt, "paket bozuk: " + detail, std::move(file), position);
}

PackageError PackageError::unsupported_format(std::uint64_t format, std::string file) {
    return PackageError(Kind::UnsupportedFormat,
                        "desteklenmeyen paket biçimi: " + std::to_string(format), std::move(file));
}

}  // namespace kv::model
