#pragma once

#include <model_package/model_object.h>

#include "json_fields.h"

namespace qv::detail {

// The "user_strings" member of an object record: an object whose values are all texts, in record
// order. Absent or null gives an empty list when `required` is false; throws JsonShapeError otherwise.
UserStrings readUserStrings(const Json& record, bool required);

}  // namespace qv::detail
