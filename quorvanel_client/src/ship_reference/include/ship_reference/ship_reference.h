#pragma once

#include <model_orientation/bow_axis.h>

#include <QString>
#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

// One zone of frame spacing: from frame `from` on (up to the next zone's `from`), frames lie
// `spacingMm` apart. Frames below the first zone's `from` use the first zone's spacing.
struct FrameZone {
    int from = 0;
    double spacingMm = 600.0;

    bool operator==(const FrameZone&) const = default;
};

// A position in ship terms: `along` grows toward the bow, `side` toward starboard (mm).
struct AlongSide {
    double along = 0.0;
    double side = 0.0;
};

// The frame at or before a position, counted in the frame-number direction, and the distance past
// it (mm, >= 0).
struct FrameAt {
    int frame = 0;
    double remainderMm = 0.0;

    bool operator==(const FrameAt&) const = default;
};

// One row of a part's location: a Turkish row label ("Posta", "Merkez hattı", "Taban", translated
// by the caller with qv::tr when shown) and its text.
struct LocationRow {
    QString label;
    QString text;

    bool operator==(const LocationRow&) const = default;
};

// The ship's frame system of one model, in model millimetres: frame zones, where frame 0 lies along
// the ship, the centre line (athwartship, starboard positive), the base line (Z), the spacing of the
// longitudinals (0: none) and whether frame numbers rise toward the stern. It names positions the way
// a shipyard does ("FR 46+175", "CL + 3000 SANCAK", "BL + 1200"), steps section planes frame by frame,
// line by line or level by level, and describes where a part lies.
//
// Plain value, no state: every operation is a pure function of the fields (the file operations read
// or write `reference.json` in a model folder). Any thread; the labels call qv::tr, meant for the UI
// thread. Never throws.
//
// `zones` is expected sorted by ascending `from`; the operations sort a copy when it is not, and when
// two zones share a `from` the later one in the list wins for every frame. A reference with no zone,
// or with a zone whose spacing is not a finite number > 0, has no frames.
//
// Frame numbers are limited to -100000 ... 100000: a position farther from frame 0, or one that is not
// a finite number, lies on no frame (empty frame label, no plane label, a frame step leaves it where it
// is). Frame positions and `frameAt` are computed per zone in closed form, so their cost depends on the
// number of zones only, never on how many frames a position lies from frame 0.
struct ShipReference {
    std::vector<FrameZone> zones{FrameZone{}};
    double frame0Mm = 0.0;
    double centreMm = 0.0;
    double baseMm = 0.0;
    double longitudinalMm = 0.0;
    bool towardStern = false;

    bool operator==(const ShipReference&) const = default;

    // The highest frame number a position can have; the lowest is its negative.
    static constexpr int kFrameLimit = 100000;
    // The spacings a file or the zones text may give (mm). Below a millimetre a spacing is not a frame
    // system but a corrupt value (1e-300 would put every position billions of frames from frame 0);
    // the dialog and the file share the range, so what is saved always loads again.
    static constexpr double kMinSpacingMm = 1.0;
    static constexpr double kMaxSpacingMm = 10000.0;
    static bool isStorableSpacing(double spacingMm) {
        return spacingMm >= kMinSpacingMm && spacingMm <= kMaxSpacingMm;  // false for NaN
    }

    // Ship coordinates of a model point (z unused): along = x cos a + y sin a, side = the same
    // with a - 90 degrees, a being the bow's angle. With the bow on +X starboard is -Y.
    static AlongSide alongAndSide(const std::array<double, 3>& pointMm, BowAxis bow);

    // --- Frames ---
    // Spacing that holds from frame n to frame n + 1 (NaN without a usable zone).
    double _spacingAt(int n) const;
    // Distance of frame n from frame 0 in the frame-number direction (negative below 0).
    double _offsetOf(int n) const;
    // Along-ship position of frame n (NaN without a usable zone).
    double frameMm(int n) const;
    // The frame at or before `along` (a position up to 1e-6 mm before a frame counts as on it), or
    // none (see above).
    std::optional<FrameAt> frameAt(double along) const;

    // --- Labels (Turkish; the two side templates go through qv::tr) ---
    // "FR 2-200", "FR 1+300", "FR 2"; empty when the position lies on no frame.
    QString frameLabel(double along) const;
    // "CL", "CL + 3000 SANCAK", "CL + 3000 İSKELE"; empty for a side that is not a finite number.
    QString sideLabel(double side) const;
    // "BL", "BL + 1200", "BL − 350" (U+2212); empty for a height that is not a finite number.
    QString heightLabel(double z) const;
    // The name of a section plane at `positionMm` on model axis `axis` (0 X, 1 Y, 2 Z): a frame, side
    // or height label; none when the label would be empty (or the axis is not 0, 1 or 2).
    std::optional<QString> planeLabel(int axis, BowAxis bow, double positionMm) const;
    // The plane position one step further (direction > 0) or back: the next frame (by frame number),
    // the next longitudinal line (toward starboard; every 500 mm when no spacing is set) or the next
    // 100 mm level above the base line. A position within 0.5 mm of a frame, line or level counts as
    // on it. A position that lies on no frame, or is not finite, comes back unchanged.
    double stepPlane(int axis, BowAxis bow, int direction, double positionMm) const;

    // --- Part location ---
    // The three rows "Posta", "Merkez hattı", "Taban" of a part's box (model mm). A thin plate is named
    // by one of its faces; with a plate normal (any length) a sloped plate's row gives the values at its
    // two ends instead ("BL + 8000 KIÇ / BL + 7600 BAŞ"). `thicknessMm`: the part's smallest extent, 0
    // when unknown.
    std::vector<LocationRow> describe(const std::array<double, 3>& minMm, const std::array<double, 3>& maxMm,
                                      BowAxis bow, const std::optional<std::array<double, 3>>& normal,
                                      double thicknessMm) const;
    std::vector<LocationRow> _describeBox(const std::array<double, 3>& minMm,
                                          const std::array<double, 3>& maxMm, BowAxis bow) const;
    // The face of a plate across the ship that lies within 1.5 mm of a frame (a first), or none.
    std::optional<double> frameFace(double a, double b) const;
    // The face farther from the centre line (a on a tie).
    double outboardFace(double a, double b) const;
    // The face at the rounder height above the base line (a on a tie).
    double deckFace(double a, double b) const;
    // The row index (0 frame, 1 side, 2 height) and text of a sloped plate, or none when the normal
    // lies within 1 degree of an axis or the plate rises less than 1 mm across its box.
    std::optional<std::pair<int, QString>> _sloped(const std::array<double, 3>& minMm,
                                                   const std::array<double, 3>& maxMm,
                                                   const std::array<double, 3>& normal, BowAxis bow,
                                                   double thicknessMm) const;

    // --- Zones as text (the dialog's editable form) ---
    // "600" for one zone, else "0:600; 25:700; 180:600"; spacings whole without decimals, others in
    // their shortest decimal form.
    QString zonesText() const;
    // Reads that form: pieces split at ";" and line feeds, each "spacing" (from frame 0) or
    // "from:spacing"; a decimal comma is accepted in the spacing. None when any piece is invalid, a
    // spacing is outside 1 <= s <= 10000, a `from` is not an integer within -100000 ... 100000, two
    // zones share a `from`, or there is no zone. The result is sorted by `from`.
    static std::optional<std::vector<FrameZone>> parseZones(const QString& text);

    // --- reference.json ---
    // The stored object: "format" 1, "frame0_mm", "zones" [{"from", "spacing_mm"}], "centre_mm",
    // "base_mm", "longitudinal_mm", "toward_stern", in this order; lengths as reals, "from" as integer.
    nlohmann::ordered_json toJson() const;
    // Reads the stored object; none unless it follows every rule (a value of a wrong type, a spacing
    // outside 1 <= s <= 10000, a `from` outside -100000 ... 100000, no zones, "format" other than 1).
    // Absent or null numbers read as 0, a negative longitudinal spacing as 0. Zones are sorted by
    // `from`; of two with the same `from` the later one in the file is kept.
    static std::optional<ShipReference> fromJson(const nlohmann::ordered_json& value);
    // Reads `reference.json` in `folder`; none when missing, unreadable, not JSON or not valid.
    static std::optional<ShipReference> load(const QString& folder);
    // Writes `reference.json` in `folder` crash-safely (temporary file renamed over the old one).
    // False on a file-system error, and without writing when the reference could not be read back
    // (a value that is not finite or out of range), so a saved reference always loads again.
    bool save(const QString& folder) const;

    static QString fileName() { return QStringLiteral("reference.json"); }
};

}  // namespace qv
