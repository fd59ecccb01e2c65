#pragma once

#include <Qt>

namespace qv {

// Item data roles of the list's rows. Rows are painted, not widgets, so the keys of a row and of its
// controls are roles: tests find a row by key and press the control at controlRect().
enum LayerListRole : int {
    // "layer-" + name, "tree-part-" + render id, "part-" + render id, "part-search-count" (the heading
    // of a search); empty for a "more" row. Layer names may repeat, so keys are not unique.
    kLayerListKeyRole = Qt::UserRole + 1,
    kLayerListToggleKeyRole,   // "layer-toggle-" + name, only on a row with a toggle
    kLayerListCountKeyRole,    // "layer-count-" + name, only while the count shows
    kLayerListIsolateKeyRole,  // "layer-isolate-" + name, only while the isolate button shows
    kLayerListCountRole,       // the count text of a layer row
    kLayerListExpandedRole,    // whether a layer row is open
    kLayerListHighlightRole,   // the focused layer's or the selected part's row
    kLayerListSecondLineRole,  // a search hit's layer name
    kLayerListLayerRole,       // the layer index of a layer row
    kLayerListRenderIdRole,    // the render id of a part or hit row
};

// A control of a row, for controlRect().
enum class LayerListControl { Row, Toggle, CheckBox, Isolate };

}  // namespace qv
