#pragma once

#include <QString>
#include <Qt>
#include <array>
#include <optional>

namespace qv {

// The seven standard camera views of the viewer, in menu order. Yaw and pitch (radians) are those
// of the viewport camera for a bow along +X; the viewer adds the bow axis's angle to the yaw.
enum class StandardView { bow, stern, port, starboard, top, bottom, isometric };

struct StandardViewInfo {
    // Part of the view menu's control keys ("view-" + name).
    const char* name;
    // Turkish menu label; pass through qv::tr when shown.
    QString label;
    // Icon name in the app's icon font.
    const char* icon;
    double yaw;
    double pitch;
};

inline constexpr std::array<StandardView, 7> kStandardViews{
    StandardView::bow, StandardView::stern,  StandardView::port,     StandardView::starboard,
    StandardView::top, StandardView::bottom, StandardView::isometric};

const StandardViewInfo& standardViewInfo(StandardView view);

// The view of a digit-row key 1 … 7 (keypad digits excluded); none for any other key.
std::optional<StandardView> standardViewOfKey(int key, Qt::KeyboardModifiers modifiers);

}  // namespace qv
