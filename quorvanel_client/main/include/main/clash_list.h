#pragma once
// The scrolling clash list of the clash tab: the clashes of one report grouped by the layer pair of
// their parts, with shape filter chips, collapsible groups that can be marked as not a problem, and
// clash tiles that select a clash. Rows live in an item model drawn by a delegate, so only the
// visible rows cost anything.

#include <clash_report/clash.h>

#include <QAbstractListModel>
#include <QSet>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "main/clash_list_rows.h"

class QListView;
class QScrollArea;
class QHBoxLayout;
class QVBoxLayout;
class QToolButton;
class QVariantAnimation;

namespace qv {

struct LayerGrouping;
class ClashList;

// What the list shows and what it calls; given again on every change of the tab.
struct ClashListInputs {
    QString keyPrefix = QStringLiteral("clash");
    // The layer groupings of the two packages; compared by identity to decide on regrouping.
    std::pair<const LayerGrouping*, const LayerGrouping*> groupings{nullptr, nullptr};
    // Their revisions: a new grouping may take the old one's place in memory, so a changed revision
    // regroups as well.
    std::pair<int, int> groupingRevisions{0, 0};
    // The clashes; the same list object (and the same groupings) keeps the filter and the groups.
    std::shared_ptr<const std::vector<Clash>> clashes;
    std::shared_ptr<const ModelPackage> firstPackage;
    std::shared_ptr<const ModelPackage> secondPackage;
    std::function<double(const Clash&)> requiredClearance;
    // The selected clash as its position in `clashes`: equal clashes are told apart, as the viewer
    // selects by identity.
    std::optional<std::size_t> selected;
    std::function<void(const Clash&)> onSelect;
    QSet<QString> dismissed;
    std::function<void(const QString&, bool)> onDismiss;
};

// The rows of the list. Roles: Qt::DisplayRole the main text, KeyRole the row's key, KindRole the
// ClashRow::Kind, IndexRole the group position or clash position, ButtonKeyRole the key of a group
// header's dismiss or restore button, SelectionLevelRole how much of the selected background a tile
// shows now (0 to 1, following the 200 ms fade both ways).
class ClashListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        KindRole,
        IndexRole,
        DismissedRole,
        ExpandedRole,
        CountRole,
        FirstNameRole,
        SecondNameRole,
        DescriptionRole,
        SelectedRole,
        PenetrationRole,
        ButtonKeyRole,
        SelectionLevelRole
    };

    explicit ClashListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The row whose key is `key`, or an invalid index.
    QModelIndex indexOfKey(const QString& key) const;
    const ClashRow* rowAt(int row) const;

private:
    friend class ClashList;
    const ClashListInputs* inputs_ = nullptr;
    const std::vector<ClashGroup>* groups_ = nullptr;
    const std::set<int>* expanded_ = nullptr;
    const ClashList* list_ = nullptr;
    std::vector<ClashRow> rows_;
    void reset(std::vector<ClashRow> rows);
};

class ClashList : public QWidget {
    Q_OBJECT
public:
    explicit ClashList(QWidget* parent = nullptr);
    ~ClashList() override;

    // Takes new inputs: regroups when the clash list object or a grouping changed, else only redraws.
    void setInputs(ClashListInputs inputs);
    const ClashListInputs& inputs() const { return inputs_; }
    // Places a widget above the filter chips (the tab's controls).
    void addHeaderWidget(QWidget* widget);

    void setFilter(std::optional<ClashShape> filter);
    std::optional<ClashShape> filter() const { return filter_; }
    const std::vector<ClashGroup>& groups() const { return groups_; }
    const std::set<int>& expanded() const { return expanded_; }
    // How many times the clashes were grouped (regrouping is the expensive step).
    int groupingRuns() const { return groupingRuns_; }

    ClashListModel* rowModel() const { return model_; }
    QListView* view() const { return view_; }
    // The one scroll area of the header, the chips and the rows.
    QScrollArea* scrollArea() const { return scroll_; }
    // Acts on a row as a tap would: a tile selects its clash, a group header toggles its expansion.
    void activateRow(const QString& key);
    // Presses a group header's dismiss or restore button.
    void pressGroupButton(int groupPosition);

private:
    void regroup();
    void redraw();
    void rebuildChips();
    void clicked(const QModelIndex& index, const QPoint& at);

    ClashListInputs inputs_;
    std::optional<ClashShape> filter_;
    std::map<ClashShape, int> shapeCounts_;
    std::vector<ClashGroup> groups_;
    std::set<int> expanded_;
    int groupingRuns_ = 0;
    // The selection fade: 0 to 1 over 200 ms whenever the selected clash changes; the tile selected
    // before fades out as the new one fades in.
    double fadeLevel() const;
    std::optional<std::size_t> fadingOut_;
    QVariantAnimation* fade_ = nullptr;

    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* header_ = nullptr;
    QWidget* chipRow_ = nullptr;
    QHBoxLayout* chips_ = nullptr;
    ClashListModel* model_ = nullptr;
    QListView* view_ = nullptr;
    friend class ClashRowDelegate;
    friend class ClashListModel;
};

}  // namespace qv
