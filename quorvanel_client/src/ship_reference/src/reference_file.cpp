#include <app_data/lost_file_aside.h>
#include <model_files/model_file_io.h>
#include <ship_reference/ship_reference.h>

#include <QDir>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace qv {
namespace {

using Json = nlohmann::ordered_json;

// A length key: absent or null reads as 0; any other value must be a finite number, else the file is
// rejected (a wrong type, or an overflowing literal such as 1e400 that the parser turns into infinity).
std::optional<double> readLength(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return 0.0;
    }
    if (!found->is_number()) {
        return std::nullopt;
    }
    const double value = found->get<double>();
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> readFrameNumber(const Json& value) {
    const auto limit = static_cast<std::int64_t>(ShipReference::kFrameLimit);
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        return number <= static_cast<std::uint64_t>(limit) ? std::optional<int>(static_cast<int>(number))
                                                           : std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        return number >= -limit && number <= limit ? std::optional<int>(static_cast<int>(number))
                                                   : std::nullopt;
    }
    return std::nullopt;
}

std::optional<FrameZone> readZone(const Json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const auto from = value.find("from");
    const auto spacing = value.find("spacing_mm");
    if (from == value.end() || spacing == value.end() || !spacing->is_number()) {
        return std::nullopt;
    }
    const std::optional<int> frame = readFrameNumber(*from);
    const double spacingMm = spacing->get<double>();
    if (!frame || !ShipReference::isStorableSpacing(spacingMm)) {
        return std::nullopt;
    }
    return FrameZone{*frame, spacingMm};
}

}  // namespace

Json ShipReference::toJson() const {
    Json zoneArray = Json::array();
    for (const FrameZone& zone : zones) {
        Json item = Json::object();
        item["from"] = zone.from;
        item["spacing_mm"] = zone.spacingMm;
        zoneArray.push_back(std::move(item));
    }
    Json object = Json::object();
    object["format"] = 1;
    object["frame0_mm"] = frame0Mm;
    object["zones"] = std::move(zoneArray);
    object["centre_mm"] = centreMm;
    object["base_mm"] = baseMm;
    object["longitudinal_mm"] = longitudinalMm;
    object["toward_stern"] = towardStern;
    return object;
}

std::optional<ShipReference> ShipReference::fromJson(const Json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const auto format = value.find("format");
    if (format == value.end() || !format->is_number() || *format != Json(1)) {
        return std::nullopt;
    }
    const auto zoneArray = value.find("zones");
    if (zoneArray == value.end() || !zoneArray->is_array() || zoneArray->empty()) {
        return std::nullopt;
    }
    ShipReference reference;
    reference.zones.clear();
    reference.zones.reserve(zoneArray->size());
    for (const Json& item : *zoneArray) {
        const std::optional<FrameZone> zone = readZone(item);
        if (!zone) {
            return std::nullopt;
        }
        reference.zones.push_back(*zone);
    }
    // Sorted by the first frame; of zones with the same first frame the later one in the file is kept
    // (the dialog never writes such a pair, so this only settles hand-edited files).
    std::stable_sort(reference.zones.begin(), reference.zones.end(),
                     [](const FrameZone& a, const FrameZone& b) { return a.from < b.from; });
    std::vector<FrameZone> distinct;
    distinct.reserve(reference.zones.size());
    for (const FrameZone& zone : reference.zones) {
        if (!distinct.empty() && distinct.back().from == zone.from) {
            distinct.back() = zone;
        } else {
            distinct.push_back(zone);
        }
    }
    reference.zones = std::move(distinct);

    const std::optional<double> frame0 = readLength(value, "frame0_mm");
    const std::optional<double> centre = readLength(value, "centre_mm");
    const std::optional<double> base = readLength(value, "base_mm");
    const std::optional<double> longitudinal = readLength(value, "longitudinal_mm");
    if (!frame0 || !centre || !base || !longitudinal) {
        return std::nullopt;
    }
    reference.frame0Mm = *frame0;
    reference.centreMm = *centre;
    reference.baseMm = *base;
    reference.longitudinalMm = std::max(0.0, *longitudinal);

    const auto towardStern = value.find("toward_stern");
    if (towardStern != value.end() && !towardStern->is_null()) {
        if (!towardStern->is_boolean()) {
            return std::nullopt;
        }
        reference.towardStern = towardStern->get<bool>();
    }
    return reference;
}

std::optional<ShipReference> ShipReference::load(const QString& folder) {
    // The one strict reader of per-model files: regular files within the size limit, format 1.
    const QString path = QDir(folder).filePath(fileName());
    const std::optional<Json> value = readModelFileObject(path);
    if (!value) {
        return std::nullopt;
    }
    std::optional<ShipReference> reference = fromJson(*value);
    if (!reference) {
        // Refused whole: the first save keeps a copy of what the file held.
        markReadWithLoss(path);
    }
    return reference;
}

bool ShipReference::save(const QString& folder) const {
    const Json value = toJson();
    // A value the reader would reject (NaN, a spacing out of range) is not written: the next load
    // would silently lose it, while a false here keeps the caller's previous file.
    if (!fromJson(value)) {
        return false;
    }
    return replaceKeepingLost(QDir(folder).filePath(fileName()), encodeModelFile(value));
}

}  // namespace qv
