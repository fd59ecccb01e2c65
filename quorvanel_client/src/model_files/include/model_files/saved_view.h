#pragma once

#include <viewport/viewport_types.h>

#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

namespace qv {

// A camera view the user saved with a model, with what was shown at the time. A value; any thread.
struct SavedView {
    QString name;  // not empty
    CameraPose camera;
    bool parallel = false;        // parallel projection on
    std::vector<int> layersOff;   // indexes of the layers (of the part tree in effect) switched off
    std::vector<QString> tree;    // user-string keys of that part tree; empty for the package's layers
    std::vector<QString> hidden;  // "object_id" UUIDs of hidden objects
    std::optional<std::vector<QString>>
        isolated;  // "object_id" UUIDs of isolated objects; none without isolation

    // {"name", "camera", "parallel", "layers_off", "tree" (only when not empty), "hidden",
    //  "isolated" (only when present)}.
    nlohmann::ordered_json toJson() const;
    // None unless the value is an object with a non-empty text "name" and a valid "camera"; the list
    // keys keep only their elements of the right type (whole numbers within 32 bits for
    // "layers_off", texts for the others). Never throws.
    static std::optional<SavedView> fromJson(const nlohmann::ordered_json& value);

    bool operator==(const SavedView&) const = default;
};

}  // namespace qv
