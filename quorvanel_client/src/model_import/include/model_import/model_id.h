#pragma once

#include <QString>

namespace qv {

// Whether `text` is a model id as the model library names its folders: a UUID in lower-case
// hexadecimal with hyphens, 8-4-4-4-12 digits, nothing before or after (upper-case digits do not
// match). Check it before a model id taken from a file becomes part of a file or folder name.
bool isModelId(const QString& text);

}  // namespace qv
