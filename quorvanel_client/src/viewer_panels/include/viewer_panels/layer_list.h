#pragma once

#include <l10n/search_fold.h>
#include <model_package/model_package.h>
#include <qcoro/qcorotask.h>
#include <viewer_panels/layer_list_roles.h>

#include <QColor>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QToolButton;

namespace qv {

class LayerListState;
class LayerListView;
class LayerRowsModel;
class LayerTileDelegate;

// What the layer list shows, handed in again after every change of the viewer's state.
struct LayerListInputs {
    // The selected part's render id, only when the selection belongs to `package`.
    std::optional<int> selectedRenderId;
    // The package's name attribute (the user-string key of part labels), or none.
    std::optional<QString> nameAttribute;
    std::shared_ptr<ModelPackage> package;
    // The active model's shown flag of each layer of package->layers().
    std::vector<bool> layerShown;
    std::optional<int> focusedLayer;
    // The package folder, whose objects.jsonl the part search reads; none: parts are not searched.
    std::optional<QString> packageFolder;

    friend bool operator==(const LayerListInputs&, const LayerListInputs&) = default;
};

// What the list's controls do; each lands in one viewer operation. Unset members do nothing.
struct LayerListActions {
    std::function<void(int layer, bool shown)> setLayerVisible;
    std::function<void(int layer)> focusLayer;
    std::function<void(int layer)> isolateLayer;
    std::function<void(int renderId)> selectPart;
};

// The list's colours; the screen passes its theme's.
struct LayerListColors {
    QColor text{0xE6, 0xEB, 0xF2};
    QColor muted{0x9A, 0xA7, 0xB8};
    QColor primary{0x4D, 0xA3, 0xFF};
    QColor onPrimary{0x04, 0x17, 0x2B};
    QColor outline{0x4A, 0x55, 0x68};
    // The background of the focused layer's and the selected part's rows.
    QColor highlight{0x1E, 0x3A, 0x5C};
};

// The layers tab of the model panel: a search field ("layer-search", with "layer-search-clear" while
// a query is typed), in a search the count line ("layer-search-count"), and the scrolling list
// ("layer-list") of the package's layer tree, or of the layers matching the query with their
// ancestors and the parts whose names hold it. Rows are made lazily from a row model; a layer row has
// a toggle, a visibility check box, its colour, its name and its part count (or, focused, the
// isolate button). Tapping a layer focuses it, a right click or a long press (500 ms) isolates it,
// tapping a part selects it.
//
// Indexing (order, folded names, children, counts) runs once per package; the part names are read
// once per package and name attribute on a worker, on the first search, and a result that arrives
// for an older package or attribute, or after the list is gone, is dropped. After a failed read the
// next read starts only when the query, the package or the name attribute changes. UI thread.
class LayerList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;
    static constexpr int kRowHeight = 36;

    explicit LayerList(LayerListActions actions, LayerListColors colors = {}, QWidget* parent = nullptr);
    ~LayerList() override;

    // Takes the viewer's current values. Another package (or another grouping of its layers) clears
    // the search and indexes again; another name attribute drops the part names. Cheap when nothing
    // changed.
    void setInputs(LayerListInputs inputs);
    const LayerListInputs& inputs() const { return inputs_; }

    // Reads the part search texts on a worker (readPartNames); tests replace it to count the reads.
    using PartNameReader = std::function<std::vector<SearchFolded>(
        const QString& objectsPath, const std::vector<ModelPackage::LineRange>& ranges,
        const std::optional<QString>& nameAttribute)>;
    void setPartNameReader(PartNameReader reader);

    // A part-name read is running.
    bool reading() const { return reading_; }
    QListView* listView() const;
    QLineEdit* searchField() const { return search_; }
    // Where a control of a row is, in the list view's viewport coordinates; empty when the row does
    // not show it.
    QRect controlRect(int row, LayerListControl control) const;
    // The same by the control's number, for callers that reach the list through its meta-object only
    // (tests of the program, which holds its own copy of this class).
    Q_INVOKABLE QRect controlRectAt(int row, int control) const {
        return controlRect(row, static_cast<LayerListControl>(control));
    }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void retranslate();
    void startRead(const SearchFolded& query);
    QCoro::Task<> readInBackground(QString path, std::vector<ModelPackage::LineRange> ranges,
                                   std::optional<QString> nameAttribute, int token);
    void dropPartNames();
    void positionClearButton();

    void toggle(int layer);
    void tapLayer(int layer);
    void isolate(int layer);
    void checkLayer(int layer);
    void tapPart(int renderId);

    LayerListActions actions_;
    LayerListColors colors_;
    LayerListInputs inputs_;
    // The package's grouping revision when it was indexed.
    int groupingRevision_ = 0;
    std::unique_ptr<LayerListState> state_;
    PartNameReader reader_;
    bool reading_ = false;
    // Raised whenever the part names are dropped; a read started under an older value is stale.
    int readToken_ = 0;
    // The query at a failed read: no new read until the query changes (or the names are dropped).
    std::optional<SearchFolded> failedQuery_;

    QWidget* content_;
    QLineEdit* search_;
    QToolButton* clear_;
    QLabel* count_;
    LayerListView* view_;
    LayerRowsModel* model_;
    LayerTileDelegate* delegate_;
};

}  // namespace qv
