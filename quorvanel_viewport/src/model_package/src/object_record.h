#pragma once

#include <model_package/model_object.h>

#include <QByteArray>
#include <optional>
#include <string_view>

namespace qv::detail {

// Makes the ModelObject of one objects.jsonl line (line break included or not). `layer` replaces
// the record's "layer" when `useGroupingLayer` is set (the grouping's layer, none for negative).
// `nameAttribute` chooses the label. Throws JsonShapeError, nlohmann::json::exception (malformed
// JSON or UTF-8) or kv::json::NestingTooDeep.
ModelObject parseObjectRecord(const QByteArray& line, bool useGroupingLayer, std::optional<int> groupingLayer,
                              const std::optional<QString>& nameAttribute);
// As parseObjectRecord, for a line followed by kv::json::kFastPadding readable bytes (a line read
// in a padded block), which is parsed where it lies.
ModelObject parsePaddedObjectRecord(std::string_view line, bool useGroupingLayer, std::optional<int> groupingLayer,
                                    const std::optional<QString>& nameAttribute);
// The record reader alone (nlohmann's document and the typed member readers), which decides every
// error text; the two above use it for each line their fast reading does not take as it is.
ModelObject parseObjectRecordWithRecordReader(std::string_view line, bool useGroupingLayer,
                                             std::optional<int> groupingLayer,
                                             const std::optional<QString>& nameAttribute);

}  // namespace qv::detail
