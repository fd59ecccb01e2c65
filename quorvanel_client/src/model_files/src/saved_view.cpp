/*
 * Converts a SavedView to and from its JSON record. toJson writes the keys in a fixed order and
 * leaves out tree when it is empty and isolated when it is absent. fromJson needs an object with a
 * non-empty text name and a camera that cameraPoseFromJson accepts. It reads every other key
 * leniently through the helpers here, which treat a missing or wrongly typed key as empty and drop
 * elements of the wrong type.
 */
#include <measure/measurement.h>
#include <model_files/saved_view.h>

#include <limits>
#include <nlohmann/json.hpp>

namespace qv {

using Json = nlohmann::ordered_json;

namespace {

// Null for a missing key, so the helpers below handle an absent key and a present one through the
// same pointer.
const Json* member(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A null pointer or a non-array gives an empty list, and non-text elements are dropped; for
// example [1,"x",null] gives {"x"}.
std::vector<QString> texts(const Json* value) {
    std::vector<QString> result;
    if (value && value->is_array()) {
        for (const Json& element : *value) {
            if (element.is_string()) {
                result.push_back(QString::fromStdString(element.get_ref<const std::string&>()));
            }
        }
    }
    return result;
}

// Whole numbers that fit an int; reals (even 2.0), texts and larger integers are dropped.
std::vector<int> layerIndexes(const Json* value) {
    std::vector<int> result;
    if (value && value->is_array()) {
        for (const Json& element : *value) {
            // The parser stores non-negative integers as unsigned, so both branches are needed:
            // 4294967296 takes this branch and is dropped as above INT_MAX, while -1 takes the
            // signed branch and is kept.
            if (element.is_number_unsigned()) {
                const auto number = element.get<std::uint64_t>();
                if (number <= std::uint64_t(std::numeric_limits<int>::max())) {
                    result.push_back(int(number));
                }
            } else if (element.is_number_integer()) {
                const auto number = element.get<std::int64_t>();
                // -2147483649 is below int's minimum and is dropped.
                if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) {
                    result.push_back(int(number));
                }
            }
        }
    }
    return result;
}

// QString::toStdString gives UTF-8, so names such as "Güverte" round-trip unchanged.
Json textArray(const std::vector<QString>& list) {
    Json array = Json::array();
    for (const QString& text : list) {
        array.push_back(text.toStdString());
    }
    return array;
}

}  // namespace

Json SavedView::toJson() const {
    Json json = Json::object();
    json["name"] = name.toStdString();
    json["camera"] = cameraPoseToJson(camera);
    json["parallel"] = parallel;
    json["layers_off"] = layersOff;
    // An empty tree is left out; fromJson reads a missing tree as empty, so both forms load back
    // equal.
    if (!tree.empty()) {
        json["tree"] = textArray(tree);
    }
    json["hidden"] = textArray(hidden);
    // An empty isolated list is still written, which keeps isolation with nothing isolated apart
    // from no isolation at all.
    if (isolated) {
        json["isolated"] = textArray(*isolated);
    }
    return json;
}

std::optional<SavedView> SavedView::fromJson(const Json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const Json* nameValue = member(value, "name");
    const Json* cameraValue = member(value, "camera");
    // Name and camera are the only keys whose failure refuses the whole record; an empty name is
    // refused too.
    if (!nameValue || !nameValue->is_string() || nameValue->get_ref<const std::string&>().empty() ||
        !cameraValue) {
        return std::nullopt;
    }
    const std::optional<CameraPose> camera = cameraPoseFromJson(*cameraValue);
    if (!camera) {
        return std::nullopt;
    }
    SavedView view;
    view.name = QString::fromStdString(nameValue->get_ref<const std::string&>());
    view.camera = *camera;
    const Json* parallelValue = member(value, "parallel");
    // Only a JSON boolean true turns it on; "true" or 1 leave parallel off.
    view.parallel = parallelValue && parallelValue->is_boolean() && parallelValue->get<bool>();
    view.layersOff = layerIndexes(member(value, "layers_off"));
    view.tree = texts(member(value, "tree"));
    view.hidden = texts(member(value, "hidden"));
    // isolated is set only for an array, even an empty one; a missing key, or a non-array such as
    // "y", leaves it unset.
    if (const Json* isolatedValue = member(value, "isolated"); isolatedValue && isolatedValue->is_array()) {
        view.isolated = texts(isolatedValue);
    }
    return view;
}

}  // namespace qv
