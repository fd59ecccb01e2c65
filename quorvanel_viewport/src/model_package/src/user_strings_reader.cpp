/*
 * Reads "user_strings" into key and text pairs and throws, naming the key, for any value that is
 * not a string.
 */
#include "user_strings_reader.h"

namespace qv::detail {

UserStrings readUserStrings(const Json& record, bool required) {
    // Only when the member is not required can `strings` be null, which yields the empty list.
    const Json* strings =
        required ? &requireObject(record, "user_strings") : optionalObject(record, "user_strings");
    UserStrings result;
    if (!strings) {
        return result;
    }
    result.reserve(strings->size());
    for (const auto& [key, value] : strings->items()) {
        if (!value.is_string()) {
            throw JsonShapeError("\"user_strings\" içinde \"" + key + "\" bir metin değil");
        }
        result.emplace_back(QString::fromStdString(key),
                            QString::fromStdString(value.get_ref<const std::string&>()));
    }
    return result;
}

}  // namespace qv::detail
