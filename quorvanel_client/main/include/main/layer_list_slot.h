#pragma once

#include <viewer_panels/layer_list.h>

#include <QPointer>
#include <QWidget>
#include <optional>

namespace qv {

class ViewerScreen;
class ViewerScreenState;

// The layer list's values from the viewer's state: the active model's package, name attribute,
// layer flags, focused layer and folder, and the selected part when it belongs to that package.
LayerListInputs layerListInputs(const ViewerScreenState& state);
// The list's controls as the state's operations (each run to its end in the background; their
// failures end in the state's own messages).
LayerListActions layerListActions(ViewerScreenState* state);

// The layer list's colours from the app's theme.
LayerListColors layerListColors();

// Holds the active model's layer list where the panel shows it and follows the state: a new package,
// or a new grouping of its layers, gives a fresh list (search, opened layers and part names start
// over); every other change only hands the list its new values. Without an active model it is empty.
// UI thread.
class LayerListSlot : public QWidget {
    Q_OBJECT
public:
    LayerListSlot(ViewerScreenState* state, LayerListColors colors, QWidget* parent = nullptr);

    // Takes the state's current values; the screen calls it after every change.
    void refresh();
    LayerList* list() const { return list_; }

private:
    struct Key {
        const ModelPackage* package;
        int groupingRevision;
        friend bool operator==(const Key&, const Key&) = default;
    };

    QPointer<ViewerScreenState> state_;
    LayerListColors colors_;
    std::optional<Key> key_;
    LayerList* list_ = nullptr;
};

// Puts the active model's layer list into the screen's panel card, below what the card holds,
// taking its free height, and keeps it following the screen's state.
LayerListSlot* addLayerList(ViewerScreen& screen);

}  // namespace qv
