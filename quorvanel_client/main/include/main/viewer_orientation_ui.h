#pragma once

namespace qv {

class ViewerScreen;

// The bow direction and the ship reference on the screen: the orientation card in its region while
// the state is in bow-direction mode, the rail's bow prompt, and the view menu's reference and
// orientation items. The card is rebuilt only when its mode or the shown bow changes.
void installOrientation(ViewerScreen& screen);

}  // namespace qv
