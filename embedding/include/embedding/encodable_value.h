#pragma once

// The value type carried by method channels: what a plug-in and the app exchange. Plain data, no
// thread affinity; copy freely.
//
// Kinds (and how the standard codec keeps them apart): null, bool, int32, int64, float64, string
// (UTF-8), the typed lists Uint8List, Int32List, Int64List and Float64List, the plain list of values,
// the map of values to values, and the typed list Float32List. An int32 and an int64 of the same number are
// different values, and a typed list is never the same as a plain list of numbers.

#include <embedding/export.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace embedding {

class EncodableValue;

// A strict weak order over values: by kind first, then by content. A named comparator (rather than
// operator<) keeps std::variant's three-way comparison, which cannot handle a recursive variant, out
// of every map operation.
struct EMBEDDING_EXPORT EncodableValueLess {
    bool operator()(const EncodableValue& a, const EncodableValue& b) const;
};

using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue, EncodableValueLess>;

using EncodableVariant = std::variant<std::monostate, bool, int32_t, int64_t, double, std::string,
                                      std::vector<uint8_t>, std::vector<int32_t>, std::vector<int64_t>,
                                      std::vector<double>, EncodableList, EncodableMap, std::vector<float>>;

class EncodableValue : public EncodableVariant {
public:
    using EncodableVariant::EncodableVariant;
    using EncodableVariant::operator=;

    EncodableValue() = default;
    // A string literal is a string, never a bool (the variant would pick bool for a pointer).
    EncodableValue(const char* text) : EncodableVariant(std::string(text)) {}
    EncodableValue& operator=(const char* text) {
        EncodableVariant::operator=(std::string(text));
        return *this;
    }

    bool IsNull() const { return std::holds_alternative<std::monostate>(*this); }

    // The whole-number value of an int32 or int64; nullopt for every other kind.
    std::optional<int64_t> IntegerValue() const {
        if (auto v = std::get_if<int32_t>(this)) return *v;
        if (auto v = std::get_if<int64_t>(this)) return *v;
        return std::nullopt;
    }

    // Looks up a string key in a map value; nullptr when this is not a map or the key is absent.
    const EncodableValue* Find(const std::string& key) const {
        auto map = std::get_if<EncodableMap>(this);
        if (!map) return nullptr;
        auto it = map->find(EncodableValue(key));
        return it == map->end() ? nullptr : &it->second;
    }

    const EncodableVariant& AsVariant() const { return *this; }
};

}  // namespace embedding
