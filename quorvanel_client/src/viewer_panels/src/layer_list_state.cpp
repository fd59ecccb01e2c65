/*
 * Builds per-package tables for the layer list and turns them into rows, either as a tree walk or
 * as a search result. index() must run before anything else. It copies the layers and takes their
 * pre-order from layerOrder. It also computes folded names, roots and children, depths, and direct
 * and subtree mesh counts, and it resets the opened sets, the parts cache and the part names.
 * rows() reads that state. An empty query walks the tree with an explicit stack that follows
 * expanded_ and partsOpen_. A non-empty query marks matching layers with their ancestors, then
 * appends part hits from the read part names.
 */
#include "layer_list_state.h"

#include <l10n/app_locale.h>
#include <l10n/search_fold.h>
#include <viewer_panels/layer_order.h>

#include <QSet>
#include <algorithm>

namespace qv {

void LayerListState::index(std::shared_ptr<ModelPackage> package) {
    package_ = std::move(package);
    // A null package gives zero layers, so every table below is empty and a tree build yields no
    // rows.
    layers_ = package_ ? package_->layers() : std::vector<ModelLayer>{};
    const std::size_t count = layers_.size();
    order_ = layerOrder(layers_);

    foldedNames_.clear();
    foldedNames_.reserve(count);
    for (const ModelLayer& layer : layers_) foldedNames_.push_back(SearchFolded::of(layer.name));

    roots_.clear();
    children_.assign(count, {});
    for (std::size_t i = 0; i < count; ++i) {
        const auto& parent = layers_[i].parent;
        if (!parent) {
            roots_.push_back(int(i));
        } else if (*parent >= 0 && std::size_t(*parent) < count) {
            // A parent index outside [0, count) is dropped, so that layer is neither a root nor a
            // child and, as in layerOrder, never appears in order_.
            children_[std::size_t(*parent)].push_back(int(i));
        }
    }
    // In pre-order every parent comes before its children.
    depths_.assign(count, 0);
    listed_.assign(count, false);
    for (const int layer : order_) {
        listed_[std::size_t(layer)] = true;
        const auto& parent = layers_[std::size_t(layer)].parent;
        // The parent's depth is already final here because pre-order lists it first. For example,
        // root 0 gets depth 0, its child gets 1 and a grandchild gets 2.
        if (parent) depths_[std::size_t(layer)] = depths_[std::size_t(*parent)] + 1;
    }

    directCounts_ = package_ ? package_->meshCountsByLayer() : std::vector<int>{};
    // Padding or trimming to count keeps directCount(layer) in range for every layer index,
    // whatever length the package returned.
    directCounts_.resize(count, 0);
    subtreeCounts_ = directCounts_;
    // Reverse pre-order visits every child before its parent, so a child's total is complete
    // before it is added upward. For example, with direct counts 1, 2 and 3 on a chain 0→1→2,
    // layer 1 becomes 5 and layer 0 becomes 6.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        const auto& parent = layers_[std::size_t(*it)].parent;
        if (parent) subtreeCounts_[std::size_t(*parent)] += subtreeCounts_[std::size_t(*it)];
    }

    expanded_.clear();
    partsOpen_.clear();
    partsCache_.clear();
    partNames_.reset();
    // With 60 layers every layer starts expanded; with 61 none does.
    if (count <= std::size_t(kAutoExpandLayers)) {
        for (std::size_t i = 0; i < count; ++i) expanded_.insert(int(i));
    }
}

bool LayerListState::expanded(int layer) const {
    // A layer with sublayers answers from expanded_ and a leaf answers from partsOpen_. toggle()
    // keeps both sets in step, so either answer reflects the last toggle.
    return hasChildren(layer) ? expanded_.count(layer) > 0 : partsOpen_.count(layer) > 0;
}

void LayerListState::toggle(int layer) {
    // Out-of-range ids are ignored, since expanded() would index children_ with them.
    if (layer < 0 || layer >= layerCount()) return;
    if (expanded(layer)) {
        expanded_.erase(layer);
        partsOpen_.erase(layer);
    } else {
        expanded_.insert(layer);
        partsOpen_.insert(layer);
    }
}

const std::vector<int>& LayerListState::partsOf(int layer) {
    auto found = partsCache_.find(layer);
    if (found == partsCache_.end()) {
        // Each layer's parts are fetched from the package once and then served from the cache
        // until the next index() clears it.
        found = partsCache_.emplace(layer, package_->renderIdsInLayers(QSet<int>{layer})).first;
    }
    return found->second;
}

void LayerListState::addTreeRows(std::vector<LayerRow>& rows) {
    // A list of layers being walked, or (list null) the parts of `partsLayer` due after its sublayers.
    struct Frame {
        const std::vector<int>* list;
        std::size_t next;
        int depth;
        int partsLayer;
    };
    std::vector<Frame> stack{{&roots_, 0, 0, -1}};
    while (!stack.empty()) {
        // frame is a reference into the stack, so its fields are read and advanced before any
        // push_back that could reallocate the stack.
        Frame& frame = stack.back();
        if (!frame.list) {
            const int layer = frame.partsLayer;
            const int depth = frame.depth;
            stack.pop_back();
            const std::vector<int>& parts = partsOf(layer);
            // Parts are capped at kMaxPartRows. For example, 250 parts give 200 Part rows plus one
            // More row carrying 50.
            const std::size_t listed = std::min(parts.size(), std::size_t(kMaxPartRows));
            for (std::size_t i = 0; i < listed; ++i) {
                rows.push_back({LayerRow::Kind::Part, layer, parts[i], depth, 0});
            }
            if (parts.size() > listed) {
                rows.push_back({LayerRow::Kind::More, layer, 0, depth, int(parts.size() - listed)});
            }
            continue;
        }
        if (frame.next == frame.list->size()) {
            stack.pop_back();
            continue;
        }
        const int layer = (*frame.list)[frame.next++];
        const int depth = frame.depth;
        rows.push_back({LayerRow::Kind::Layer, layer, 0, depth, 0});
        // Pushed in reverse: the sublayers are walked before the layer's own parts.
        if (partsOpen_.count(layer) && directCount(layer) > 0)
            stack.push_back({nullptr, 0, depth + 1, layer});
        if (expanded_.count(layer) && hasChildren(layer)) {
            stack.push_back({&children_[std::size_t(layer)], 0, depth + 1, -1});
        }
    }
}

// Fills the result in two passes, layer rows first and then the part heading and hits.
void LayerListState::addSearchRows(const SearchFolded& query, LayerRows& result) const {
    const bool english = AppLocale::instance().language() == AppLanguage::en;
    std::vector<bool> shown(layers_.size(), false);
    for (const int layer : order_) {
        if (!searchContains(foldedNames_[std::size_t(layer)], query, english)) continue;
        ++result.matchingLayers;
        // The layer and its ancestors up to one already taken; listed layers reach a root.
        std::optional<int> at = layer;
        // The climb stops at an ancestor that is already marked, because its own chain was marked
        // then, so each layer is marked at most once.
        while (at && !shown[std::size_t(*at)]) {
            shown[std::size_t(*at)] = true;
            at = layers_[std::size_t(*at)].parent;
        }
    }
    // A second pass over order_ keeps the matches in tree order with their stored depths, so
    // ancestors precede their matching descendants.
    for (const int layer : order_) {
        if (shown[std::size_t(layer)]) {
            result.rows.push_back({LayerRow::Kind::Layer, layer, 0, depths_[std::size_t(layer)], 0});
        }
    }
    // The heading is appended to every search, even one with no layer or part matches.
    result.rows.push_back({LayerRow::Kind::Heading, -1, 0, 0, 0});
    if (!partNames_) {
        result.partNamesAbsent = true;
        return;
    }
    const std::vector<SearchFolded>& names = *partNames_;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!searchContains(names[i], query, english)) continue;
        // hitCount counts every match, but only the first kMaxHits become rows. A row's renderId
        // is the object index plus one.
        if (result.hitCount++ < kMaxHits) result.rows.push_back({LayerRow::Kind::Hit, -1, int(i + 1), 0, 0});
    }
}

LayerRows LayerListState::rows(const SearchFolded& foldedQuery) {
    LayerRows result;
    if (foldedQuery.isEmpty()) {
        addTreeRows(result.rows);
    } else {
        result.search = true;
        addSearchRows(foldedQuery, result);
    }
    return result;
}

}  // namespace qv
