#pragma once

namespace qv {

class ViewerScreen;

// Fills the screen's selection card and selection dock regions from its state: both hold the card
// of the selected part while one is selected (the layout shows the one that fits the window) and
// are emptied when the selection clears. The cards are rebuilt only when what they show changes.
void installSelectionCards(ViewerScreen& screen);

}  // namespace qv
