/*
 * Reads typed fields out of a parsed JSON record and throws JsonShapeError with a message that
 * quotes the key and says what is wrong. Every getter goes through find, which treats an absent
 * key and a JSON null alike: the require forms then fail with "eksik", and the optional forms
 * return none. Integers pass through asInteger and number lists through asNumberList, so required
 * and optional values get the same checks.
 */
#include "json_fields.h"

namespace qv::detail {
namespace {

[[noreturn]] void fail(const char* key, const char* what) {
    throw JsonShapeError("\"" + std::string(key) + "\" " + what);
}

// A record that is not an object throws instead of returning null, so a lookup on an array or a
// text fails rather than reading as absent.
const Json* find(const Json& object, const char* key) {
    if (!object.is_object()) {
        throw JsonShapeError("kayıt bir nesne değil");
    }
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

const Json& require(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (!value) {
        fail(key, "eksik");
    }
    return *value;
}

qint64 asInteger(const Json& value, const char* key) {
    // An unsigned value above the qint64 maximum is refused: 2^63 fails with "çok büyük", while
    // 2^63−1 passes. A number that is not an integer fails below with "bir tamsayı değil".
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
            fail(key, "çok büyük");
        }
        return static_cast<qint64>(unsignedValue);
    }
    if (!value.is_number_integer()) {
        fail(key, "bir tamsayı değil");
    }
    return value.get<std::int64_t>();
}

// Every item must be a number, and there must be at least minimumCount of them; extra items are
// kept. For example, [1, 2] with minimumCount 3 fails with "eksik sayı içeriyor".
std::vector<double> asNumberList(const Json& value, const char* key, size_t minimumCount) {
    if (!value.is_array()) {
        fail(key, "bir liste değil");
    }
    std::vector<double> numbers;
    numbers.reserve(value.size());
    for (const Json& item : value) {
        if (!item.is_number()) {
            fail(key, "yalnız sayılardan oluşmuyor");
        }
        numbers.push_back(item.get<double>());
    }
    if (numbers.size() < minimumCount) {
        fail(key, "eksik sayı içeriyor");
    }
    return numbers;
}

}  // namespace

const Json& requireObject(const Json& object, const char* key) {
    const Json& value = require(object, key);
    if (!value.is_object()) {
        fail(key, "bir nesne değil");
    }
    return value;
}

QString requireString(const Json& object, const char* key) {
    const Json& value = require(object, key);
    if (!value.is_string()) {
        fail(key, "bir metin değil");
    }
    return QString::fromStdString(value.get_ref<const std::string&>());
}

qint64 requireInteger(const Json& object, const char* key) {
    return asInteger(require(object, key), key);
}

double requireNumber(const Json& object, const char* key) {
    const Json& value = require(object, key);
    if (!value.is_number()) {
        fail(key, "bir sayı değil");
    }
    return value.get<double>();
}

bool requireBool(const Json& object, const char* key) {
    const Json& value = require(object, key);
    if (!value.is_boolean()) {
        fail(key, "bir mantıksal değer değil");
    }
    return value.get<bool>();
}

std::vector<double> requireNumberList(const Json& object, const char* key, size_t minimumCount) {
    return asNumberList(require(object, key), key, minimumCount);
}

// A present value of the wrong type still throws; only an absent key or null gives none.
const Json* optionalObject(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (value && !value->is_object()) {
        fail(key, "bir nesne değil");
    }
    return value;
}

std::optional<QString> optionalString(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        fail(key, "bir metin değil");
    }
    return QString::fromStdString(value->get_ref<const std::string&>());
}

std::optional<qint64> optionalInteger(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (!value) {
        return std::nullopt;
    }
    return asInteger(*value, key);
}

std::optional<double> optionalNumber(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_number()) {
        fail(key, "bir sayı değil");
    }
    return value->get<double>();
}

std::optional<bool> optionalBool(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        fail(key, "bir mantıksal değer değil");
    }
    return value->get<bool>();
}

std::optional<std::vector<double>> optionalNumberList(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (!value) {
        return std::nullopt;
    }
    // An optional list has no minimum length, so an empty list comes back as an empty vector, not
    // as none.
    return asNumberList(*value, key, 0);
}

// Uses at(), so a list with fewer than three items throws std::out_of_range rather than a
// JsonShapeError.
Vec3 firstThree(const std::vector<double>& values) {
    return {values.at(0), values.at(1), values.at(2)};
}

}  // namespace qv::detail
