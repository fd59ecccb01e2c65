#include <json_input/fast_json.h>
#include <json_input/nesting_limit.h>
#include <model_package/layer_grouping.h>
#include <model_package/package_error.h>

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "user_strings_reader.h"

namespace qv {

namespace {

// Blank as QByteArray::trimmed sees it: nothing but space, \t, \n, \v, \f and \r.
bool blank(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    });
}

// The fast reading of one line: each key's value in the line's "user_strings" (the later one of a key
// given twice). False for a line the record reader would refuse or read in another way.
bool valuesFromFast(kv::json::FastParser& parser, std::string_view line, const std::vector<std::string>& keys,
                    std::vector<std::string_view>& found) {
    simdjson::dom::element root;
    if (!parser.parse(line, &root) || root.type() != simdjson::dom::element_type::OBJECT) {
        return false;
    }
    found.assign(keys.size(), std::string_view());
    // The later of two "user_strings" members is the one the record reader keeps.
    simdjson::dom::element strings;
    bool present = false;
    const simdjson::dom::object fields = root.get_object().value_unsafe();
    for (const auto field : fields) {
        if (field.key == "user_strings") {
            strings = field.value;
            present = true;
        }
    }
    if (!present || strings.is_null()) {
        return true;
    }
    if (strings.type() != simdjson::dom::element_type::OBJECT) {
        return false;
    }
    const simdjson::dom::object entries = strings.get_object().value_unsafe();
    for (const auto entry : entries) {
        if (entry.value.type() != simdjson::dom::element_type::STRING) {
            return false;
        }
        for (size_t k = 0; k < keys.size(); ++k) {
            if (entry.key == keys[k]) {
                found[k] = entry.value.get_string().value_unsafe();
            }
        }
    }
    return true;
}

}  // namespace

LayerGrouping groupObjectsFile(const QString& objectsFilePath, const QStringList& keys) {
    QFile file(objectsFilePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        throw PackageError(QStringLiteral("%1 okunamadı: %2").arg(objectsFilePath, file.errorString()));
    }
    LayerGroupingBuilder builder(keys);
    std::vector<std::string> utf8Keys;
    for (const QString& key : keys) {
        utf8Keys.push_back(key.toStdString());
    }
    // Lines are parsed where they lie in large blocks of the file; only the user strings named by the
    // keys are turned into texts.
    kv::json::LineBuffer lines;
    kv::json::FastParser parser;
    const auto read = [&file, &objectsFilePath](char* into, size_t max) -> size_t {
        const qint64 got = file.read(into, static_cast<qint64>(max));
        if (got < 0) {
            throw PackageError(QStringLiteral("%1 okunamadı: %2").arg(objectsFilePath, file.errorString()));
        }
        return static_cast<size_t>(got);
    };
    std::vector<std::string_view> found;
    std::vector<QString> values(static_cast<size_t>(keys.size()));
    qint64 lineNumber = 0;
    std::string_view line;
    while (lines.next(read, &line)) {
        ++lineNumber;
        if (blank(line)) {
            continue;
        }
        if (valuesFromFast(parser, line, utf8Keys, found)) {
            for (size_t k = 0; k < found.size(); ++k) {
                values[k] = QString::fromUtf8(found[k].data(), static_cast<qsizetype>(found[k].size()));
            }
            builder.addObjectValues(values);
            continue;
        }
        try {
            // The parser checks UTF-8 in every text as it reads it.
            const auto record = kv::json::parse_limited<detail::Json>(line);
            if (!record.is_object()) {
                throw detail::JsonShapeError("satır bir nesne değil");
            }
            builder.addObject(detail::readUserStrings(record, false));
        } catch (const std::exception& error) {
            throw PackageFormatError(QStringLiteral("objects.jsonl satır %1 okunamadı: %2")
                                         .arg(lineNumber)
                                         .arg(QString::fromUtf8(error.what())));
        }
    }
    return builder.finish();
}

QFuture<LayerGrouping> groupObjectsFileAsync(const QString& objectsFilePath, const QStringList& keys) {
    return QtConcurrent::run([objectsFilePath, keys] { return groupObjectsFile(objectsFilePath, keys); });
}

}  // namespace qv
