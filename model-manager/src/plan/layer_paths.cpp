#include <algorithm>
#include <iterator>

#include "model_manager/clash_plan.h"

namespace kv::model {

namespace {

constexpr std::string_view kSeparator = "::";

std::optional<std::size_t> parent_of(const std::vector<ManifestLayer>& layers, std::size_t layer) {
    const auto& parent = layers[layer].parent;
    if (!parent || *parent >= layers.size()) return std::nullopt;
    return static_cast<std::size_t>(*parent);
}

// Combines, for every layer, its own value with those of all layers its parent walk reaches: its
// ancestors up to a root, or up to and around a parent cycle. `combine(own, reached)` must be
// associative and commutative (and, or, set union), so that every layer of a cycle gets the value of the
// whole cycle, as a walk that stops at the first repeated layer (or after one step more than the number
// of layers) sees it. Each layer is resolved once from its parent's result: linear in the layers.
template <class T, class Combine>
std::vector<T> fold_up_parents(const std::vector<ManifestLayer>& layers, std::vector<T> values, Combine combine) {
    enum : unsigned char { kNew, kOnWalk, kDone };
    std::vector<unsigned char> state(layers.size(), kNew);
    std::vector<std::size_t> walk;
    for (std::size_t start = 0; start < layers.size(); ++start) {
        if (state[start] != kNew) continue;
        walk.clear();
        std::optional<std::size_t> above;  // resolved layer just above the walk; none at a root
        std::size_t current = start;
        for (;;) {
            state[current] = kOnWalk;
            walk.push_back(current);
            const auto parent = parent_of(layers, current);
            if (!parent) break;
            if (state[*parent] == kDone) {
                above = *parent;
                break;
            }
            if (state[*parent] == kOnWalk) {
                // A cycle: from the parent to the end of the walk. All its layers share one value.
                const auto first = std::find(walk.begin(), walk.end(), *parent);
                T whole = values[*first];
                for (auto it = std::next(first); it != walk.end(); ++it) whole = combine(values[*it], whole);
                for (auto it = first; it != walk.end(); ++it) {
                    values[*it] = whole;
                    state[*it] = kDone;
                }
                walk.erase(first, walk.end());
                above = *parent;
                break;
            }
            current = *parent;
        }
        for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
            if (above) values[*it] = combine(values[*it], values[*above]);
            state[*it] = kDone;
            above = *it;
        }
    }
    return values;
}

std::vector<std::uint32_t> sorted_union(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    std::vector<std::uint32_t> out;
    out.reserve(a.size() + b.size());
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

}  // namespace

LayerPaths::LayerPaths(const std::vector<ManifestLayer>& layers) {
    const std::size_t count = layers.size();
    names_.reserve(count);
    parents_.reserve(count);
    std::vector<std::vector<std::size_t>> children(count);
    for (std::size_t l = 0; l < count; ++l) {
        names_.push_back(layers[l].name);
        parents_.push_back(parent_of(layers, l));
        if (parents_.back()) children[*parents_.back()].push_back(l);
    }
    // Breadth first from the roots: parents come before their children. Layers never reached lie on or
    // below a parent cycle.
    rooted_.assign(count, false);
    length_.assign(count, 0);
    rooted_order_.reserve(count);
    for (std::size_t l = 0; l < count; ++l) {
        if (parents_[l]) continue;
        rooted_[l] = true;
        length_[l] = names_[l].size();
        rooted_order_.push_back(l);
    }
    for (std::size_t next = 0; next < rooted_order_.size(); ++next) {
        const std::size_t parent = rooted_order_[next];
        for (const std::size_t child : children[parent]) {
            rooted_[child] = true;
            length_[child] = length_[parent] + kSeparator.size() + names_[child].size();
            rooted_order_.push_back(child);
        }
    }
}

std::string LayerPaths::text(std::size_t layer) const {
    // The walk stops at a root or after (number of layers + 1) names, as a parent cycle requires.
    std::vector<std::size_t> chain{layer};
    while (chain.size() <= names_.size() && parents_[chain.back()]) chain.push_back(*parents_[chain.back()]);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin()) path += kSeparator;
        path += names_[*it];
    }
    return path;
}

bool LayerPaths::walk_matches(std::size_t layer, std::string_view text) const {
    // The path of a layer that reaches no root has exactly (number of layers + 1) names: match them
    // from the end of the text.
    std::size_t end = text.size();
    std::size_t current = layer;
    for (std::size_t k = 0; k <= names_.size(); ++k) {
        const std::string& name = names_[current];
        if (end < name.size() || text.compare(end - name.size(), name.size(), name) != 0) return false;
        end -= name.size();
        if (k == names_.size()) break;
        if (end < kSeparator.size() || text.compare(end - kSeparator.size(), kSeparator.size(), kSeparator) != 0) {
            return false;
        }
        end -= kSeparator.size();
        current = *parents_[current];
    }
    return end == 0;
}

std::vector<bool> LayerPaths::layers_with_path(std::string_view text) const {
    std::vector<bool> equal(names_.size(), false);
    // prefix[l]: the path of l is the beginning of the text. Parents are settled first, so each layer
    // compares only its own name and separator.
    std::vector<bool> prefix(names_.size(), false);
    for (const std::size_t l : rooted_order_) {
        if (length_[l] > text.size()) continue;
        const std::string& name = names_[l];
        const std::size_t name_start = length_[l] - name.size();
        if (const auto parent = parents_[l]) {
            if (!prefix[*parent] || text.compare(length_[*parent], kSeparator.size(), kSeparator) != 0) continue;
        }
        if (text.compare(name_start, name.size(), name) != 0) continue;
        prefix[l] = true;
        equal[l] = length_[l] == text.size();
    }
    for (std::size_t l = 0; l < names_.size(); ++l) {
        if (!rooted_[l]) equal[l] = walk_matches(l, text);
    }
    return equal;
}

bool LayerPaths::contains(std::string_view text) const {
    const std::vector<bool> equal = layers_with_path(text);
    return std::find(equal.begin(), equal.end(), true) != equal.end();
}

LayerPaths layer_path(const std::vector<ManifestLayer>& layers) {
    return LayerPaths(layers);
}

std::vector<bool> effective_layer_visibility(const std::vector<ManifestLayer>& layers) {
    std::vector<bool> own;
    own.reserve(layers.size());
    for (const ManifestLayer& l : layers) own.push_back(l.visible);
    return fold_up_parents(layers, std::move(own), [](bool a, bool b) { return a && b; });
}

std::vector<std::vector<std::uint32_t>> side_layer_sets(const std::vector<ManifestLayer>& layers,
                                                        const LayerPaths& paths,
                                                        const std::vector<std::string>& sides, std::size_t begin,
                                                        std::size_t end) {
    // Own list: the sides whose text is the layer's own path, ascending because sides are taken in order.
    std::vector<std::vector<std::uint32_t>> own(layers.size());
    for (std::size_t s = 0; s < sides.size(); ++s) {
        const std::vector<bool> equal = paths.layers_with_path(sides[s]);
        for (std::size_t l = 0; l < layers.size(); ++l) {
            if (equal[l]) own[l].push_back(static_cast<std::uint32_t>(s));
        }
    }
    auto reached = fold_up_parents(layers, std::move(own), sorted_union);
    end = std::min(end, layers.size());
    if (begin >= end) return {};
    return {std::make_move_iterator(reached.begin() + static_cast<std::ptrdiff_t>(begin)),
            std::make_move_iterator(reached.begin() + static_cast<std::ptrdiff_t>(end))};
}

std::optional<std::vector<bool>> select_layers(const std::vector<std::string>& values,
                                               const std::vector<ManifestLayer>& layers,
                                               const LayerPaths& paths, std::uint64_t rule_number) {
    if (values.empty()) return std::nullopt;
    std::vector<bool> own(layers.size(), false);
    for (const std::string& v : values) {
        const std::vector<bool> equal = paths.layers_with_path(v);
        if (std::find(equal.begin(), equal.end(), true) == equal.end()) {
            throw clash::EngineError::unknown_layer(rule_number, v);
        }
        for (std::size_t l = 0; l < layers.size(); ++l) own[l] = own[l] || equal[l];
    }
    return fold_up_parents(layers, std::move(own), [](bool a, bool b) { return a || b; });
}

}  // namespace kv::model
