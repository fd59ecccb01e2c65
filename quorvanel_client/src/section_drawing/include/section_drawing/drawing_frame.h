#pragma once

// The 2D axes of a section drawing and the ship-direction words written at them.

#include "model_orientation/bow_axis.h"

#include <QString>

#include <array>
#include <optional>

namespace qv {

struct DrawingFrame {
    using Vec3 = std::array<double, 3>;

    Vec3 h{1, 0, 0}; // unit vector of the drawing's x axis (to the right), model axes
    Vec3 v{0, 1, 0}; // unit vector of the drawing's y axis (up), model axes
    QString hName;   // direction word at the +x arrow head, e.g. "SANCAK"
    QString vName;   // direction word at the +y arrow head
    QString hAxis;   // axis word for the horizontal part of a measured distance, e.g. "Enine"
    QString vAxis;   // axis word for the vertical part

    // Axes for a cut plane with the unit `normal` (model axes). A transverse plane shows starboard to
    // the right and up upward, a longitudinal one the bow to the right, a level one (|normal.z| > 0.9)
    // the bow to the right and port up. Without a bow axis the ship directions of `plusX` are used and
    // the words name model axes ("+X", "−Y").
    static DrawingFrame of(const Vec3& normal, std::optional<BowAxis> bowAxis);

    // Ship direction word of a 3-vector: "BAŞ"/"KIÇ", "SANCAK"/"İSKELE" or "ÜST"/"ALT" after its
    // dominant component along forward, starboard and up (forward before starboard before up on ties).
    static QString directionName(const Vec3& vector, BowAxis bowAxis);

    bool operator==(const DrawingFrame&) const = default;
};

} // namespace qv
