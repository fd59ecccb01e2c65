#pragma once

#include <model_package/model_package.h>

#include <QString>
#include <l10n/search_fold.h>
#include <optional>
#include <vector>

namespace qv {

// The search text of every object of a package, for the part search: for object i, the line of
// objects.jsonl in ranges[i] (ModelPackage::objectLineRanges), decoded as a JSON object, gives
// "instance_name", a blank, "name", a blank, and the value "user_strings" holds under
// `nameAttribute` (each absent or non-text value as the empty text), trimmed and folded both ways
// (SearchFolded). Entry i is object i by construction: a line that does not decode, or a range outside the
// file, gives the empty text, which no query finds.
//
// Reads the whole file: run it on a worker. Plain values in and out; any thread.
// Throws PackageError only when the file cannot be opened or read.
std::vector<SearchFolded> readPartNames(const QString& objectsPath,
                                   const std::vector<ModelPackage::LineRange>& ranges,
                                   const std::optional<QString>& nameAttribute);

// The search text of one objects.jsonl line (see readPartNames); empty for a line that does not
// decode as a JSON object.
SearchFolded partSearchText(const QByteArray& line, const std::optional<QString>& nameAttribute);

}  // namespace qv
