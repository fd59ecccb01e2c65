/*
 * Parses a model file's header from whatever bytes have arrived so far, returning nothing until
 * the whole header is present, so a caller can retry after each chunk. Each field is checked as
 * soon as it is readable, which means damage or foreign content is reported before the rest
 * arrives. Entry names are accepted only from the required and optional lists, which are kept here
 * alongside the extension test and the errno-based FileSystemError.
 */
#include <string.h>

#include <QStringDecoder>
#include <algorithm>
#include <cerrno>

#include "model_file/model_file.h"

namespace qv {

namespace {

constexpr char kMagic[10] = {'Q', 'U', 'O', 'R', 'V', 'A', 'N', 'E', 'L', '\0'};
// The magic's 10 bytes, the version byte and the 4-byte entry count: 10 + 1 + 4 = 15, where the
// first entry begins.
constexpr std::size_t kFixedHeaderLength = 15;
constexpr std::uint32_t kMaxEntries = 32;
constexpr std::uint16_t kMaxNameLength = 64;

// Builds the value from the highest byte down, so the bytes 0x02 0x01 at width 2 give 0x0102 =
// 258. The caller must ensure offset + width bytes are present.
std::uint64_t readLittleEndian(QByteArrayView bytes, std::size_t offset, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<qsizetype>(offset) + i]);
    return value;
}

[[noreturn]] void corrupt() {
    throw ModelFileFormatError(QStringLiteral("Model dosyası bozuk"));
}

}  // namespace

FileSystemError FileSystemError::fromErrno(const QString& path) {
    // Saved before anything else runs, since a later library call may overwrite errno.
    const int error = errno;
    // The description alone: strerror's buffer is not safe to share between threads.
    const char* reason = ::strerrordesc_np(error);
    return FileSystemError(path + QStringLiteral(": ") +
                           (reason ? QString::fromUtf8(reason) : QStringLiteral("errno %1").arg(error)));
}

const QStringList& ModelFile::requiredEntries() {
    static const QStringList names{QStringLiteral("manifest.json"), QStringLiteral("objects.jsonl"),
                                   QStringLiteral("objects.idx"), QStringLiteral("meshes.bin")};
    return names;
}

const QStringList& ModelFile::optionalEntries() {
    static const QStringList names{QStringLiteral("clashes.json"),      QStringLiteral("orientation.json"),
                                   QStringLiteral("reference.json"),    QStringLiteral("clash-review.json"),
                                   QStringLiteral("measurements.json"), QStringLiteral("views.json"),
                                   QStringLiteral("notes.json"),        QStringLiteral("naming.json")};
    return names;
}

bool ModelFile::isModelFile(const QString& path) {
    return path.endsWith(QLatin1String(".quenmoor"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".quorvanel"), Qt::CaseInsensitive);
}

std::optional<ModelFileHeader> ModelFile::_parseHeader(QByteArrayView buffered) {
    const auto size = static_cast<std::size_t>(buffered.size());
    // Below 15 bytes even the magic is left unchecked; a foreign file is only refused once 15
    // bytes are buffered.
    if (size < kFixedHeaderLength) return std::nullopt;
    if (buffered.first(sizeof kMagic) != QByteArrayView(kMagic, sizeof kMagic))
        throw ModelFileFormatError(QStringLiteral("Quenmoor model dosyası değil"));
    const auto version = static_cast<unsigned char>(buffered[10]);
    if (version != 1)
        throw ModelFileFormatError(QStringLiteral("Desteklenmeyen model dosyası sürümü: ") +
                                   QString::number(version));
    const std::uint64_t count = readLittleEndian(buffered, 11, 4);
    // Bounding the count here also bounds the loop below to 32 passes.
    if (count == 0 || count > kMaxEntries) corrupt();

    ModelFileHeader header;
    std::size_t offset = kFixedHeaderLength;
    for (std::uint64_t i = 0; i < count; ++i) {
        // offset never passes size, because it only advances past bytes already checked as
        // present, so this subtraction cannot wrap.
        if (size - offset < 2) return std::nullopt;
        const auto nameLength = static_cast<std::size_t>(readLittleEndian(buffered, offset, 2));
        if (nameLength == 0 || nameLength > kMaxNameLength) corrupt();
        // The name and its 8-byte size must both be buffered; the first entry "manifest.json" (13
        // bytes) needs 15 + 2 + 13 + 8 = 38 bytes.
        if (size - offset - 2 < nameLength + 8) return std::nullopt;
        const QByteArrayView nameBytes =
            buffered.sliced(static_cast<qsizetype>(offset + 2), static_cast<qsizetype>(nameLength));
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString name = decoder.decode(nameBytes);
        // Malformed UTF-8 can never name a listed entry; it is damage rather than foreign content.
        if (decoder.hasError()) corrupt();
        const bool listed = requiredEntries().contains(name) || optionalEntries().contains(name);
        const bool repeated = std::any_of(header.entries.begin(), header.entries.end(),
                                          [&](const auto& entry) { return entry.first == name; });
        if (!listed || repeated)
            throw ModelFileFormatError(QStringLiteral("Model dosyasında beklenmeyen içerik: ") + name);
        const std::uint64_t bodySize = readLittleEndian(buffered, offset + 2 + nameLength, 8);
        // A size beyond the signed range is no real file and would shift every later body.
        if (bodySize >> 63) corrupt();
        header.entries.emplace_back(name, bodySize);
        offset += 2 + nameLength + 8;
    }
    // Runs only after every entry is read, because the required names may sit anywhere among the
    // entries; only their presence is checked, not their order.
    for (const QString& name : requiredEntries()) {
        if (std::none_of(header.entries.begin(), header.entries.end(),
                         [&](const auto& entry) { return entry.first == name; }))
            throw ModelFileFormatError(QStringLiteral("Model dosyası eksik"));
    }
    // Where the first body starts; the extractor slices its buffered bytes here and adds this to
    // the body sizes when checking the file's length.
    header.length = offset;
    return header;
}

}  // namespace qv
