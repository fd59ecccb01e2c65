/*
 * Turns one objects.jsonl line into a ModelObject by two routes that must agree. The first is a
 * fast pass over a simdjson DOM, which takes the common well-formed line and returns false on
 * anything questionable. The second is the record reader, built on the Json document and typed
 * member readers; it reads the line again from scratch, and it alone throws, so it alone decides
 * error texts. parseObjectRecord pads a copy of the line, parsePaddedObjectRecord tries the fast
 * pass and falls back, and both routes end in setLabel.
 */
#include "object_record.h"

#include <json_input/fast_json.h>
#include <json_input/nesting_limit.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>

#include "json_fields.h"
#include "user_strings_reader.h"

namespace qv::detail {
namespace {

struct Bounds {
    Vec3 min;
    Vec3 max;
};

// Gives nullopt only when "bounds_mm" is absent; when it is present, both "min" and "max" go
// through requireNumberList with a count of three, so a missing corner throws rather than being
// skipped.
std::optional<Bounds> readBounds(const Json& record) {
    const Json* bounds = optionalObject(record, "bounds_mm");
    if (!bounds) {
        return std::nullopt;
    }
    return Bounds{firstThree(requireNumberList(*bounds, "min", 3)),
                  firstThree(requireNumberList(*bounds, "max", 3))};
}

// The label falls back to the name and is replaced only by the user string under the name
// attribute that is not blank once trimmed: " T 300x12 " gives "T 300x12", while "  " keeps the
// name. It reads name and userStrings, so it must run after both are filled.
void setLabel(ModelObject& object, const std::optional<QString>& nameAttribute) {
    object.label = object.name;
    if (nameAttribute) {
        if (const std::optional<QString> value = object.userString(*nameAttribute)) {
            const QString trimmed = value->trimmed();
            if (!trimmed.isEmpty()) {
                object.label = trimmed;
            }
        }
    }
}

// The fast reading: simdjson's checked document read straight into the object. Each reader gives
// false for a value the record reader would refuse or read in another way (and for a key given
// twice, which it reads as the later value); the line then goes to the record reader.
namespace fast {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Only the INT64 kind is taken, so a value past the signed 64-bit range (simdjson's UINT64) or a
// non-integer such as 1.0 sends the line to the record reader.
bool integer(element v, qint64& out) {
    if (v.type() != element_type::INT64) return false;  // beyond the signed range: "çok büyük"
    out = v.get_int64().value_unsafe();
    return true;
}

// Each of the three numeric kinds is widened to double, so 1, 1.0 and 1e2 all count as numbers
// here.
bool number(element v, double& out) {
    switch (v.type()) {
    case element_type::INT64: out = static_cast<double>(v.get_int64().value_unsafe()); return true;
    case element_type::UINT64: out = static_cast<double>(v.get_uint64().value_unsafe()); return true;
    case element_type::DOUBLE: out = v.get_double().value_unsafe(); return true;
    default: return false;
    }
}

bool text(element v, QString& out) {
    if (v.type() != element_type::STRING) return false;
    const std::string_view value = v.get_string().value_unsafe();
    // The text is copied out because the view points into the parser's buffer, which the next
    // parse on this thread reuses.
    out = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    return true;
}

bool boolean(element v, bool& out) {
    if (v.type() != element_type::BOOL) return false;
    out = v.get_bool().value_unsafe();
    return true;
}

// A list of numbers of at least `minimumCount`.
bool numbers(element v, std::vector<double>& out, size_t minimumCount) {
    // Each element is appended before it is checked, so on failure `out` is left partly filled;
    // the caller then drops the whole object. A minimumCount of zero accepts an empty array.
    if (v.type() != element_type::ARRAY) return false;
    const simdjson::dom::array items = v.get_array().value_unsafe();
    out.reserve(items.size());
    for (const element item : items) {
        if (!number(item, out.emplace_back())) return false;
    }
    return out.size() >= minimumCount;
}

// Every element must be a number but only the first three are kept: [1,2,3,4] yields (1,2,3) and
// true, while [1,2] writes two slots and gives false.
bool firstThreeOf(element v, Vec3& out) {
    if (v.type() != element_type::ARRAY) return false;
    const simdjson::dom::array items = v.get_array().value_unsafe();
    size_t i = 0;
    for (const element item : items) {
        double value = 0;
        if (!number(item, value)) return false;
        if (i < 3) out[i] = value;
        ++i;
    }
    return i >= 3;
}

template <size_t N>
int keyIndex(std::string_view key, const std::array<std::string_view, N>& keys) {
    for (size_t i = 0; i < N; ++i) {
        if (keys[i] == key) return static_cast<int>(i);
    }
    return -1;
}

// Marks key k in a bitmask and gives false when it was already marked; k must stay below 32.
bool firstSight(std::uint32_t& seen, int k) {
    const std::uint32_t bit = std::uint32_t{1} << k;
    if (seen & bit) return false;
    seen |= bit;
    return true;
}

bool userStrings(element v, UserStrings& out) {
    if (v.type() != element_type::OBJECT) return false;
    const simdjson::dom::object strings = v.get_object().value_unsafe();
    out.reserve(strings.size());
    // The thread_local list holds views into the current document and is cleared on each call, so
    // it compares only this object's keys; the linear search makes the check quadratic in the
    // number of user strings.
    thread_local std::vector<std::string_view> keys;
    keys.clear();
    for (const auto field : strings) {
        if (std::find(keys.begin(), keys.end(), field.key) != keys.end()) return false;
        keys.push_back(field.key);
        auto& entry = out.emplace_back();
        entry.first = QString::fromUtf8(field.key.data(), static_cast<qsizetype>(field.key.size()));
        if (!text(field.value, entry.second)) return false;
    }
    return true;
}

// hasMesh is set as soon as "mesh" is an object, even an empty one. Unknown members such as
// "complete" are skipped unread, and a null member leaves its field as it was, so a null
// deflection_mm keeps deflectionMm empty.
bool mesh(element v, ModelObject& object) {
    if (v.type() != element_type::OBJECT) return false;
    static constexpr std::array<std::string_view, 4> kKeys = {"source", "triangle_count", "deflection_mm",
                                                              "coarsened"};
    const simdjson::dom::object fields = v.get_object().value_unsafe();
    std::uint32_t seen = 0;
    object.hasMesh = true;
    for (const auto field : fields) {
        const int k = keyIndex(field.key, kKeys);
        if (k < 0) continue;
        if (!firstSight(seen, k)) return false;
        const element value = field.value;
        if (value.is_null()) continue;
        qint64 triangles = 0;
        bool ok = false;
        switch (k) {
        case 0: ok = value.type() == element_type::STRING; break;  // checked, not kept
        case 1: ok = integer(value, triangles); break;
        case 2: ok = number(value, object.deflectionMm.emplace()); break;
        case 3: ok = boolean(value, object.coarsened); break;
        }
        if (!ok) return false;
    }
    return true;
}

// Both corners must appear (seen ends as 3, one bit per key), each a list of at least three
// numbers. Only then are the corners and size written, so a refusal leaves the bounds untouched.
// For example, min (1,2,3) and max (4,6,9) give a size of (3,4,6).
bool bounds(element v, ModelObject& object) {
    if (v.type() != element_type::OBJECT) return false;
    static constexpr std::array<std::string_view, 2> kKeys = {"min", "max"};
    const simdjson::dom::object fields = v.get_object().value_unsafe();
    std::uint32_t seen = 0;
    Vec3 min{};
    Vec3 max{};
    for (const auto field : fields) {
        const int k = keyIndex(field.key, kKeys);
        if (k < 0) continue;
        if (!firstSight(seen, k)) return false;
        if (!firstThreeOf(field.value, k == 0 ? min : max)) return false;  // null included: "eksik"
    }
    if (seen != 3) return false;
    object.boundsMinMm = min;
    object.boundsMaxMm = max;
    object.sizeMm = Vec3{max[0] - min[0], max[1] - min[1], max[2] - min[2]};
    return true;
}

// The enumerators index kKeys and the `seen` bitmask, so their order must match kKeys one for one;
// kKeyCount is the array size, not a key.
enum Key { kUserStrings, kName, kObjectId, kSourceId, kGeometry, kRenderId, kVisible, kInstanceName, kLayer,
           kMesh, kBounds, kExtent, kKeyCount };
constexpr std::array<std::string_view, kKeyCount> kKeys = {
    "user_strings",  "name",  "object_id", "source_id", "geometry",  "render_id",
    "visible",       "instance_name", "layer", "mesh", "bounds_mm", "extent_mm"};
constexpr std::uint32_t kRequired = (1u << kUserStrings) | (1u << kName) | (1u << kObjectId) | (1u << kSourceId) |
                                    (1u << kGeometry) | (1u << kRenderId) | (1u << kVisible);

// Fills `object` in the line's member order and gives false at the first member it cannot take as
// it is; the caller discards the partly filled object. Required members are checked after the
// loop, and then the grouping layer is applied.
bool record(element root, bool useGroupingLayer, std::optional<int> groupingLayer, ModelObject& object) {
    if (root.type() != element_type::OBJECT) return false;
    const simdjson::dom::object fields = root.get_object().value_unsafe();
    std::uint32_t seen = 0;
    for (const auto field : fields) {
        const int k = keyIndex(field.key, kKeys);
        if (k < 0) continue;
        if (!firstSight(seen, k)) return false;
        const element value = field.value;
        if (value.is_null()) {
            // Null reads as absent: required members then fail with "eksik".
            if (kRequired & (1u << k)) return false;
            continue;
        }
        bool ok = false;
        switch (static_cast<Key>(k)) {
        case kUserStrings: ok = userStrings(value, object.userStrings); break;
        case kName: ok = text(value, object.name); break;
        case kObjectId: ok = text(value, object.objectId); break;
        case kSourceId: ok = text(value, object.sourceId); break;
        case kGeometry: ok = text(value, object.geometry); break;
        case kRenderId: {
            qint64 renderId = 0;
            // render_id must fit in int: -2147483648 is taken, 2147483648 is not.
            ok = integer(value, renderId) && renderId >= std::numeric_limits<int>::min() &&
                 renderId <= std::numeric_limits<int>::max();
            object.renderId = static_cast<int>(renderId);
            break;
        }
        case kVisible: {
            // Only its type is checked; the value is not kept.
            bool visible = false;
            ok = boolean(value, visible);
            break;
        }
        case kInstanceName: ok = text(value, object.instanceName.emplace()); break;
        case kLayer: {
            qint64 layer = 0;
            ok = integer(value, layer);
            // With a grouping layer, the record's layer is still type-checked but not kept;
            // otherwise only the upper int bound is checked, as the record reader does.
            if (ok && !useGroupingLayer) {
                ok = layer <= std::numeric_limits<int>::max();
                object.layer = static_cast<int>(layer);
            }
            break;
        }
        case kMesh: ok = mesh(value, object); break;
        case kBounds: ok = bounds(value, object); break;
        case kExtent: ok = numbers(value, object.extentMm.emplace(), 0); break;
        case kKeyCount: break;
        }
        if (!ok) return false;
    }
    // This catches a required member that is absent; one given as null has already failed in the
    // loop.
    if ((seen & kRequired) != kRequired) return false;
    // Assigned after the loop so it applies whether or not the line has a "layer" member, leaving
    // layer empty when groupingLayer is nullopt.
    if (useGroupingLayer) object.layer = groupingLayer;
    return true;
}

}  // namespace fast

}  // namespace

// Reads members in a fixed order, so when several are bad, the first one in this order decides the
// thrown message; the fast pass needs no order because it only gives false.
ModelObject parseObjectRecordWithRecordReader(std::string_view line, bool useGroupingLayer,
                                             std::optional<int> groupingLayer,
                                             const std::optional<QString>& nameAttribute) {
    // A line that is valid JSON but not an object, such as [1], throws here.
    const auto record = kv::json::parse_limited<Json>(line);
    if (!record.is_object()) {
        throw JsonShapeError("satır bir nesne değil");
    }
    ModelObject object;
    object.userStrings = readUserStrings(record, true);
    object.name = requireString(record, "name");
    object.objectId = requireString(record, "object_id");
    object.sourceId = requireString(record, "source_id");
    object.geometry = requireString(record, "geometry");
    const qint64 renderId = requireInteger(record, "render_id");
    if (renderId < std::numeric_limits<int>::min() || renderId > std::numeric_limits<int>::max()) {
        throw JsonShapeError("\"render_id\" çok büyük");
    }
    object.renderId = static_cast<int>(renderId);
    // Read only so that a missing or wrongly typed "visible" throws.
    requireBool(record, "visible");
    object.instanceName = optionalString(record, "instance_name");
    const std::optional<qint64> recordLayer = optionalInteger(record, "layer");
    // The record's layer is read even with a grouping layer, so a wrongly typed "layer" throws
    // although its value is ignored.
    if (useGroupingLayer) {
        object.layer = groupingLayer;
    } else if (recordLayer) {
        if (*recordLayer > std::numeric_limits<int>::max()) {
            throw JsonShapeError("\"layer\" çok büyük");
        }
        object.layer = static_cast<int>(*recordLayer);
    }
    // source and triangle_count are read only for their type checks; a missing coarsened gives
    // false.
    if (const Json* mesh = optionalObject(record, "mesh")) {
        object.hasMesh = true;
        optionalString(*mesh, "source");
        optionalInteger(*mesh, "triangle_count");
        object.deflectionMm = optionalNumber(*mesh, "deflection_mm");
        object.coarsened = optionalBool(*mesh, "coarsened").value_or(false);
    }
    if (const std::optional<Bounds> bounds = readBounds(record)) {
        object.boundsMinMm = bounds->min;
        object.boundsMaxMm = bounds->max;
        object.sizeMm = Vec3{bounds->max[0] - bounds->min[0], bounds->max[1] - bounds->min[1],
                             bounds->max[2] - bounds->min[2]};
    }
    object.extentMm = optionalNumberList(record, "extent_mm");
    setLabel(object, nameAttribute);
    return object;
}

ModelObject parsePaddedObjectRecord(std::string_view line, bool useGroupingLayer, std::optional<int> groupingLayer,
                                    const std::optional<QString>& nameAttribute) {
    // One parser per thread: records are read on the UI thread and on workers.
    thread_local kv::json::FastParser parser;
    simdjson::dom::element root;
    // A failed parse (malformed JSON or UTF-8, too deep) is not reported here; the record reader
    // parses again and throws its own error.
    if (parser.parse(line, &root)) {
        ModelObject object;
        // A fresh ModelObject per attempt, so nothing from a refused fast pass reaches the record
        // reader's result.
        if (fast::record(root, useGroupingLayer, groupingLayer, object)) {
            setLabel(object, nameAttribute);
            return object;
        }
    }
    return parseObjectRecordWithRecordReader(line, useGroupingLayer, groupingLayer, nameAttribute);
}

ModelObject parseObjectRecord(const QByteArray& line, bool useGroupingLayer, std::optional<int> groupingLayer,
                              const std::optional<QString>& nameAttribute) {
    // Copies the line into a per-thread buffer that keeps its capacity, and appends kFastPadding
    // spaces so the padded variant's precondition holds for any QByteArray; the view passed on
    // covers only the line's own bytes.
    thread_local std::string padded;
    padded.assign(line.constData(), static_cast<size_t>(line.size()));
    padded.append(kv::json::kFastPadding, ' ');
    return parsePaddedObjectRecord(std::string_view(padded.data(), static_cast<size_t>(line.size())),
                                   useGroupingLayer, groupingLayer, nameAttribute);
}

}  // namespace qv::detail
