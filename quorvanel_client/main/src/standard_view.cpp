/*
 * Maps each standard view to a fixed table row, and maps the digit keys 1 to 7 to standard views.
 */
#include "main/standard_view.h"

#include <numbers>

namespace qv {

namespace {

constexpr double kPi = std::numbers::pi;

}  // namespace

// Rows are indexed by the enum's value, so their order must follow StandardView; each row pairs
// names with two angles in radians.
const StandardViewInfo& standardViewInfo(StandardView view) {
    // The isometric pitch is the fixed 0.6155 of the view menu, not a computed arctangent.
    static const StandardViewInfo kInfo[] = {
        {"bow", QStringLiteral("Baştan"), "east", 0, 0},
        {"stern", QStringLiteral("Kıçtan"), "west", kPi, 0},
        {"port", QStringLiteral("İskeleden"), "north", kPi / 2, 0},
        {"starboard", QStringLiteral("Sancaktan"), "south", -kPi / 2, 0},
        {"top", QStringLiteral("Üstten"), "vertical_align_bottom", -kPi / 2, kPi / 2},
        {"bottom", QStringLiteral("Alttan"), "vertical_align_top", -kPi / 2, -kPi / 2},
        {"isometric", QStringLiteral("İzometrik"), "view_in_ar", -kPi / 4, 0.6155},
    };
    return kInfo[static_cast<int>(view)];
}

std::optional<StandardView> standardViewOfKey(int key, Qt::KeyboardModifiers modifiers) {
    // Keypad digits and keys outside 1 to 7 give nothing; Key_3, for example, gives
    // kStandardViews[2].
    if (modifiers.testFlag(Qt::KeypadModifier) || key < Qt::Key_1 || key > Qt::Key_7) return std::nullopt;
    return kStandardViews[static_cast<std::size_t>(key - Qt::Key_1)];
}

}  // namespace qv
