#pragma once

// The geometry behind the drawing page's requests to the viewer: stepping a plane to the next frame,
// line or level, the five cuts of a local section, the cut through a picked part, on which side of its
// plate a part stands and the thickness row of a part. Pure functions of their arguments (world
// millimetres, model axes), so they run and are tested without a viewer.

#include <model_orientation/bow_axis.h>
#include <scene/model_scene.h>
#include <section/section_cut.h>
#include <ship_reference/ship_reference.h>

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace qv {

// The position of an untilted cut one step further (direction +1) or back (−1): the next frame,
// longitudinal line or 100 mm level of the reference, then moved 0.3 mm toward the bow (a frame plane)
// or toward the centre line (a longitudinal plane more than 1 mm off it), so that the plane cuts the
// plates standing on the frame or line instead of grazing their faces. A horizontal plane is not
// moved. None for a turned or tilted cut.
std::optional<double> steppedPlanePosition(const ShipReference& reference, const SectionCut& cut, BowAxis bow,
                                           int direction);

// The ship-reference name of an untilted cut's plane ("FR 46", "CL + 1500 SANCAK", "BL + 200"); none
// for a turned or tilted cut or a position the reference cannot name.
std::optional<QString> planeLabelOf(const ShipReference& reference, const SectionCut& cut, BowAxis bow);

// The cuts of a local section along the line from `a` to `b` (model mm) drawn on a drawing whose
// plane has the unit normal `n`: the main cut through the line at right angles to the drawing, the
// caps 50 mm beyond both ends, then the planes `depthMm` on the normal's side and on the other side of
// the drawing. The main cut is seen looking toward the bow (a frame-like cut), from starboard (a
// longitudinal one) or from above (a horizontal one). None when the ends lie 1 mm or less apart or the
// line runs along the normal.
std::optional<std::vector<SectionCut>> localSection(const SectionCut::Vec3& a, const SectionCut::Vec3& b,
                                                    const SectionCut::Vec3& n, BowAxis bow, double depthMm);

// The cut through a part with the world box `box`: across its thinnest axis through the middle of the
// box, or square to `plateNormal` (a normal the viewport vouched for) when given. With `reference`
// (given only for a part of the active model with a ship reference), an untilted cut through a part at
// most 60 mm thick lies 0.3 mm inside the face that sits on a frame, the face farther from the centre
// line or the face at the rounder height. Flipped so that frames are seen from aft, longitudinal planes
// from starboard and levels from above. `bow`: the part's model's bow.
SectionCut partSectionCut(const BoundsMm& box, const std::optional<SectionCut::Vec3>& plateNormal,
                          const ShipReference* reference, BowAxis bow);

// On which side of the plate seen in the cut a part stands: the label ("Saca göre" when a plate lying
// in the plane touches the part, else "Kesite göre") and the Turkish text ("yalnız KIÇ tarafında
// 150 mm", "ortalı: iki yana 100 mm", "BAŞ 120 / KIÇ 30 mm"). `inPlane`: the boxes of the parts lying
// in the plane. `bow`: none when the model's bow is not known ("ön" and "arka" instead of ship words).
// None when the part reaches more than 1000 mm across the plane, lies away from the plane without a
// plate, or does not stand out past the plate by more than 1 mm.
struct PlateSide {
    QString label;
    QString text;
    bool operator==(const PlateSide&) const = default;
};
std::optional<PlateSide> acrossPlate(const BoundsMm& part, const std::vector<BoundsMm>& inPlane,
                                     const SectionCut& cut, std::optional<BowAxis> bow);

// The thickness text of a plate-like part from its extents ("12 mm", "12,5 mm"): the smallest extent
// when it lies above 0 and at most 60 mm and the next one is at least three times as large; else none.
std::optional<QString> thicknessText(std::vector<double> extentsMm);

}  // namespace qv
