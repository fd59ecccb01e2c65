#include <json_input/nesting_limit.h>
#include <model_package/layer_grouping.h>
#include <model_package/package_error.h>

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include "user_strings_reader.h"

namespace qv {

LayerGrouping groupObjectsFile(const QString& objectsFilePath, const QStringList& keys) {
    QFile file(objectsFilePath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw PackageError(QStringLiteral("%1 okunamadı: %2").arg(objectsFilePath, file.errorString()));
    }
    LayerGroupingBuilder builder(keys);
    qint64 lineNumber = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        ++lineNumber;
        if (line.trimmed().isEmpty()) {
            continue;
        }
        try {
            // The parser checks UTF-8 in every text as it reads it.
            const auto record = kv::json::parse_limited<detail::Json>(
                std::string_view(line.constData(), static_cast<size_t>(line.size())));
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
    if (file.error() != QFileDevice::NoError) {
        throw PackageError(QStringLiteral("%1 okunamadı: %2").arg(objectsFilePath, file.errorString()));
    }
    return builder.finish();
}

QFuture<LayerGrouping> groupObjectsFileAsync(const QString& objectsFilePath, const QStringList& keys) {
    return QtConcurrent::run([objectsFilePath, keys] { return groupObjectsFile(objectsFilePath, keys); });
}

}  // namespace qv
