#pragma once

#include <model_package/model_package.h>

#include <QString>
#include <l10n/search_fold.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace qv {

// One row of the layer list.
struct LayerRow {
    enum class Kind : std::uint8_t {
        Layer,    // a layer tile: `layer`, `depth`
        Part,     // a part under an opened layer: `renderId`, `depth`
        More,     // "and N more parts" under an opened layer: `more`, `depth`
        Heading,  // the parts heading of a search
        Hit,      // a part found by a search: `renderId`
    };
    Kind kind = Kind::Layer;
    int layer = -1;
    int renderId = 0;
    int depth = 0;
    int more = 0;

    friend bool operator==(const LayerRow&, const LayerRow&) = default;
};

// The rows of one build and what the count line and the heading say.
struct LayerRows {
    std::vector<LayerRow> rows;
    bool search = false;
    // Search: layers whose name holds the query (their ancestors not counted).
    int matchingLayers = 0;
    // Search: the part names are not read yet, so the parts are not searched.
    bool partNamesAbsent = false;
    // Search: every part whose text holds the query; only the first kMaxHits are rows.
    int hitCount = 0;

    friend bool operator==(const LayerRows&, const LayerRows&) = default;
};

// The layer list's own state over one package: what the indexing computes once per package (order,
// folded names, children, counts), the opened layers, the cached parts of opened layers and the read
// part names. Builds the rows for a folded query. Plain state, no widgets. UI thread (it reads the
// package's index).
class LayerListState {
public:
    static constexpr int kAutoExpandLayers = 60;
    static constexpr int kMaxPartRows = 200;
    static constexpr int kMaxHits = 300;

    // Indexes the package's current layers (none: no layers). Empties the opened sets, the parts
    // cache and the part names; a package of at most kAutoExpandLayers layers opens fully.
    void index(std::shared_ptr<ModelPackage> package);

    const std::shared_ptr<ModelPackage>& package() const { return package_; }
    int layerCount() const { return int(layers_.size()); }
    const ModelLayer& layer(int index) const { return layers_[std::size_t(index)]; }
    const std::vector<int>& order() const { return order_; }
    int directCount(int layer) const { return directCounts_[std::size_t(layer)]; }
    int subtreeCount(int layer) const { return subtreeCounts_[std::size_t(layer)]; }
    bool hasChildren(int layer) const { return !children_[std::size_t(layer)].empty(); }
    // Whether a tree row of the layer can be opened: it has child layers or meshed parts of its own.
    bool expandable(int layer) const { return hasChildren(layer) || directCount(layer) > 0; }
    // The layer's sublayers (a layer with children) or its parts (a layer without) are shown.
    bool expanded(int layer) const;
    // Opens a closed layer (its sublayers and its parts alike) or closes an open one.
    void toggle(int layer);

    // One folded search text per object (by object index), or none until read.
    const std::optional<std::vector<SearchFolded>>& partNames() const { return partNames_; }
    void setPartNames(std::vector<SearchFolded> names) { partNames_ = std::move(names); }
    void dropPartNames() { partNames_.reset(); }

    // The rows for a folded, trimmed query (empty: the tree). Layer and part texts hold the query
    // as searchContains says, in the current UI language.
    LayerRows rows(const SearchFolded& query);

private:
    void addTreeRows(std::vector<LayerRow>& rows);
    void addSearchRows(const SearchFolded& query, LayerRows& result) const;
    const std::vector<int>& partsOf(int layer);

    std::shared_ptr<ModelPackage> package_;
    std::vector<ModelLayer> layers_;
    std::vector<int> order_;
    std::vector<SearchFolded> foldedNames_;
    std::vector<int> roots_;
    std::vector<std::vector<int>> children_;
    // Only for listed layers (those in order_); unlisted ones are never shown.
    std::vector<int> depths_;
    std::vector<bool> listed_;
    std::vector<int> directCounts_;
    std::vector<int> subtreeCounts_;
    std::set<int> expanded_;
    std::set<int> partsOpen_;
    std::unordered_map<int, std::vector<int>> partsCache_;
    std::optional<std::vector<SearchFolded>> partNames_;
};

}  // namespace qv
