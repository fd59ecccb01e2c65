#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace qv {

// A point or size in millimetres or metres (the name of each member says which).
using Vec3 = std::array<double, 3>;

// One layer of a package: from the manifest's "layers", or made by a LayerGrouping. Immutable value.
struct ModelLayer {
    QString name;
    // Index of the parent layer in the same list; none for a top-level layer.
    std::optional<int> parent;
    // 0xAARRGGBB.
    std::uint32_t color = 0xFF808080u;
    bool visible = true;

    friend bool operator==(const ModelLayer&, const ModelLayer&) = default;
};

}  // namespace qv
