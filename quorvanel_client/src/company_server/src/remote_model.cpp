#include "company_server/remote_model.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace qv {

namespace {

using Json = nlohmann::ordered_json;

// The text form of a member: the text itself, "null" when absent or null, the JSON of anything else
// (a number's decimal digits).
std::string textOf(const Json& object, const char* key) {
    const auto member = object.find(key);
    if (member == object.end() || member->is_null()) return "null";
    if (member->is_string()) return member->get<std::string>();
    return member->dump();
}

}  // namespace

namespace detail {

// The integer part of a number member, clamped to 64 bits; 0 for anything else (absent, null, a text,
// a boolean), so a wrong-kind member never fails the whole list.
std::int64_t integerOf(const Json& object, const char* key) {
    const auto member = object.find(key);
    if (member == object.end()) return 0;
    if (member->is_number_integer() && !member->is_number_unsigned()) return member->get<std::int64_t>();
    if (member->is_number_unsigned()) {
        const std::uint64_t value = member->get<std::uint64_t>();
        return value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(value);
    }
    if (member->is_number_float()) {
        const double value = std::trunc(member->get<double>());
        if (std::isnan(value)) return 0;
        // 2^63 is exactly representable; anything at or above it would overflow the conversion.
        if (value >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
        if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(value);
    }
    return 0;
}

}  // namespace detail

RemoteModel RemoteModel::fromJson(const Json& value) {
    RemoteModel model;
    if (!value.is_object()) return model;
    model.id = textOf(value, "id");
    model.name = textOf(value, "name");
    model.size = detail::integerOf(value, "size");
    model.sha256 = textOf(value, "sha256");
    model.objects = detail::integerOf(value, "objects");
    model.updated = QDateTime::fromSecsSinceEpoch(detail::integerOf(value, "updated"), Qt::LocalTime);
    model.by = textOf(value, "by");
    return model;
}

bool RemoteModel::downloadable() const {
    if (size < 0 || sha256.size() != 64) return false;
    for (const char c : sha256)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace qv
