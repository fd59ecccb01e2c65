#pragma once

namespace qv {

class ViewerScreen;

// Fills the screen's section card region from its state: the card of the section planes while at
// least one cut exists and the scene has a box, empty otherwise. The card follows every change of
// the cuts, the box, the bow and the ship reference in place; it is built anew only when it first
// shows or when the section drawing page comes or goes (its drawing buttons).
void installSectionCard(ViewerScreen& screen);

}  // namespace qv
