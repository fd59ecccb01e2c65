/*
 * Builds folded search texts for parts stored as JSON records in one file, one byte range per
 * part. readPartNames reads the file in blocks of at least kBlockBytes, each starting at a record,
 * and passes each record's bytes to partSearchText. That runs a SAX pass with PartTextSax to
 * collect instance_name, name and, when an attribute key is given, that key's text inside
 * user_strings. The three texts are joined with spaces, trimmed and folded. A record that fails to
 * parse, or whose range is unusable, gets a default SearchFolded. A file that cannot be opened,
 * seeked or fully read throws PackageError.
 */
#include <l10n/search_fold.h>
#include <viewer_panels/part_names.h>

#include <QFile>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

namespace qv {
namespace {

// Picks the three texts out of one record while it is parsed, without building the document.
class PartTextSax {
public:
    // Only a reference is kept, so the optional must outlive the parse; partSearchText keeps it as
    // a local for that.
    explicit PartTextSax(const std::optional<std::string>& attribute) : attribute_(attribute) {}

    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(nlohmann::json::number_integer_t) { return value(); }
    bool number_unsigned(nlohmann::json::number_unsigned_t) { return value(); }
    bool number_float(nlohmann::json::number_float_t, const std::string&) { return value(); }
    bool binary(nlohmann::json::binary_t&) { return value(); }
    // A text is stored only when the preceding key chose a target. value() then clears the target,
    // so a later text cannot overwrite it.
    bool string(std::string& text) {
        if (target_) *target_ = std::move(text);
        return value();
    }
    // Depth 1 holds the record's own keys, and depth 2 the keys of the object under them. When a
    // key repeats, the last text wins, so {"name":"A","name":"B"} gives "B".
    bool key(std::string& key) {
        target_ = nullptr;
        if (depth_ == 1) {
            if (key == "instance_name") target_ = &instanceName;
            if (key == "name") target_ = &name;
            nextIsUserStrings_ = key == "user_strings";
        } else if (depth_ == 2 && inUserStrings_ && attribute_ && key == *attribute_) {
            target_ = &attributeValue;
        }
        return true;
    }
    bool start_object(std::size_t) {
        // The record itself must be an object.
        if (depth_ == 0 && seenTop_) return false;
        seenTop_ = true;
        // An object opened as the value of the user_strings key is marked, so
        // {"user_strings":{"k":"v"}} with attribute "k" yields "v".
        if (depth_ == 1) inUserStrings_ = nextIsUserStrings_;
        nextIsUserStrings_ = false;
        target_ = nullptr;
        ++depth_;
        return true;
    }
    bool end_object() {
        --depth_;
        // Closing back to depth 1 leaves the user_strings object. Objects nested deeper keep the
        // flag, but their depth never matches 2.
        if (depth_ == 1) inUserStrings_ = false;
        return true;
    }
    bool start_array(std::size_t) {
        // A top-level array is not a record. Texts inside arrays are never stored, because the
        // target is cleared here.
        if (depth_ == 0) return false;
        nextIsUserStrings_ = false;
        target_ = nullptr;
        ++depth_;
        return true;
    }
    bool end_array() {
        --depth_;
        return true;
    }
    // Returning false makes sax_parse return false, so partSearchText gives an empty result.
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) { return false; }

    std::string instanceName;
    std::string name;
    std::string attributeValue;

private:
    // A value other than a text: the key it belongs to holds no text; a top-level scalar is no record.
    bool value() {
        target_ = nullptr;
        nextIsUserStrings_ = false;
        return depth_ > 0;
    }

    const std::optional<std::string>& attribute_;
    std::string* target_ = nullptr;
    int depth_ = 0;
    bool seenTop_ = false;
    bool nextIsUserStrings_ = false;
    bool inUserStrings_ = false;
};

// Lines of objects that follow one another are read in blocks of about this size.
constexpr qint64 kBlockBytes = 4 * 1024 * 1024;

}  // namespace

// The attribute is converted once to a std::string, because the parser compares keys as
// std::string.
SearchFolded partSearchText(const QByteArray& line, const std::optional<QString>& nameAttribute) {
    const std::optional<std::string> attribute =
        nameAttribute ? std::optional<std::string>(nameAttribute->toStdString()) : std::nullopt;
    PartTextSax sax(attribute);
    const auto* first = reinterpret_cast<const unsigned char*>(line.constData());
    bool decoded = false;
    try {
        // Both a false return and a thrown exception count as a failed record.
        decoded = nlohmann::json::sax_parse(first, first + line.size(), &sax);
    } catch (const std::exception&) {
        decoded = false;
    }
    if (!decoded) return {};
    // The texts are joined and trimmed, so "Door-1", "Door" and no attribute give "Door-1 Door". A
    // missing middle text leaves a double space inside the result.
    const QString text = QString::fromStdString(sax.instanceName) + QLatin1Char(' ') +
                         QString::fromStdString(sax.name) + QLatin1Char(' ') +
                         QString::fromStdString(sax.attributeValue);
    return SearchFolded::of(text.trimmed());
}

std::vector<SearchFolded> readPartNames(const QString& objectsPath,
                                   const std::vector<ModelPackage::LineRange>& ranges,
                                   const std::optional<QString>& nameAttribute) {
    QFile file(objectsPath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw PackageError(QStringLiteral("%1 okunamadı: %2").arg(objectsPath, file.errorString()));
    }
    // Every range is checked against the size taken when the file is opened.
    const auto fileSize = quint64(file.size());
    // The vector is sized up front, so skipped records keep a default SearchFolded at their index.
    std::vector<SearchFolded> texts(ranges.size());
    QByteArray block;
    quint64 blockStart = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const ModelPackage::LineRange& range = ranges[i];
        // An empty range, or one the file does not hold, is a record that cannot be read.
        if (range.end <= range.start || range.end > fileSize) continue;
        // The current block is reused only when it holds the whole range; records that follow one
        // another usually share one read.
        if (range.start < blockStart || range.end > blockStart + quint64(block.size())) {
            // The read covers kBlockBytes or the record length, whichever is larger, but never
            // past the file end. In a 10 MiB file, a record at 8 MiB reads 2 MiB. Since range.end
            // is at most the file size, the block always holds the whole record.
            const auto length = qint64(
                std::min(fileSize - range.start, std::max(quint64(kBlockBytes), range.end - range.start)));
            if (!file.seek(qint64(range.start))) {
                throw PackageError(QStringLiteral("%1 okunamadı: %2").arg(objectsPath, file.errorString()));
            }
            block = file.read(length);
            if (block.size() != length) {
                throw PackageError(QStringLiteral("%1 okunamadı: %2").arg(objectsPath, file.errorString()));
            }
            blockStart = range.start;
        }
        // fromRawData points into block without copying, which is why the line is parsed before
        // the next iteration can replace block.
        const QByteArray line = QByteArray::fromRawData(block.constData() + (range.start - blockStart),
                                                        qsizetype(range.end - range.start));
        texts[i] = partSearchText(line, nameAttribute);
    }
    return texts;
}

}  // namespace qv
