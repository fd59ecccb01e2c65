#pragma once

#include <object_properties/object_properties_view.h>

#include <QPointer>
#include <QWidget>
#include <optional>

namespace qv {

class ModelPackage;
class ViewerScreen;

// Holds the selected part's properties (ObjectPropertiesView) in the model panel's selection box
// and follows the screen's state: the part's location rows, its own rows and, for a part with a
// mesh, the zoom, hide and isolate buttons acting on the selection. The view is built anew only
// when what it shows changes (another part, another layer grouping, other location rows); without
// a selection the slot is empty and the panel says "Seçim yok". UI thread.
class SelectionPropertiesSlot : public QWidget {
    Q_OBJECT
public:
    explicit SelectionPropertiesSlot(ViewerScreen& screen, QWidget* parent = nullptr);

    // Takes the screen's current selection; the screen calls it after every change.
    void refresh();
    ObjectPropertiesView* view() const { return view_; }

private:
    struct Shown {
        const ModelPackage* package = nullptr;
        int groupingRevision = 0;
        ModelObject object;
        PropertyRows locationRows;
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    QPointer<ViewerScreen> screen_;
    std::optional<Shown> shown_;
    ObjectPropertiesView* view_ = nullptr;
};

// Puts the selection's properties into the screen's model panel and keeps them following the state.
SelectionPropertiesSlot* installSelectionProperties(ViewerScreen& screen);

}  // namespace qv
