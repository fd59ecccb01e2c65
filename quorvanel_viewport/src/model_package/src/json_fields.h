#pragma once

#include <model_package/model_layer.h>

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qv::detail {

using Json = nlohmann::ordered_json;

// A member of a JSON record that is missing or of the wrong type. what() is a Turkish detail naming
// the key, for example "\"object_count\" bir tamsayı değil".
class JsonShapeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Typed members of a JSON object. The required forms throw JsonShapeError when the key is missing
// or of another type; the optional forms give none for an absent or null key and throw only for
// another type.
const Json& requireObject(const Json& object, const char* key);
QString requireString(const Json& object, const char* key);
qint64 requireInteger(const Json& object, const char* key);
double requireNumber(const Json& object, const char* key);
bool requireBool(const Json& object, const char* key);
// A list of numbers; with minimumCount, shorter lists are refused.
std::vector<double> requireNumberList(const Json& object, const char* key, size_t minimumCount = 0);

const Json* optionalObject(const Json& object, const char* key);
std::optional<QString> optionalString(const Json& object, const char* key);
std::optional<qint64> optionalInteger(const Json& object, const char* key);
std::optional<double> optionalNumber(const Json& object, const char* key);
std::optional<bool> optionalBool(const Json& object, const char* key);
std::optional<std::vector<double>> optionalNumberList(const Json& object, const char* key);

// The first three numbers of a list read with at least three.
Vec3 firstThree(const std::vector<double>& values);

}  // namespace qv::detail
