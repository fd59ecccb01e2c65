#pragma once

#include <QStringList>

namespace qv {

// One clash test: the layers of each side, the required clearance and the contact tolerance.
// Immutable value. A layer path is the layer names from the root down joined by "::"; an empty side
// means all layers (of the model, or of that model in a test between two models).
struct ClashTestSpec {
    // Side A, or the first model's layers in a test between models.
    QStringList layersA;
    // Side B, or the second model's layers.
    QStringList layersB;
    // Required minimum clearance in millimetres; 0 looks for penetrations only.
    double clearanceMm = 0.0;
    // Intersections shallower than this (millimetres) count as contact, not penetration.
    double contactMm = 1.0;

    // The shared default test: both sides empty, clearance 0, contact 1.
    static const ClashTestSpec& defaultSpec();

    // True exactly when both sides are empty, clearanceMm is 0 and contactMm is 1.
    bool isDefault() const;

    // The clash program's options for this test, in order: "--a" and each path of layersA, "--b" and
    // each path of layersB, "--clearance-mm" and clearanceMm, "--contact-mm" and contactMm. Numbers are
    // the shortest text the program reads back as the same value (roundTripNumberText: 0 -> "0.0",
    // 25 -> "25.0", 2.5 -> "2.5").
    QStringList _arguments() const;

    friend bool operator==(const ClashTestSpec&, const ClashTestSpec&) = default;
};

}  // namespace qv
