#include <viewer_panels/layer_order.h>

#include <cstddef>
#include <utility>

namespace qv {

std::vector<int> layerOrder(const std::vector<ModelLayer>& layers) {
    const int count = int(layers.size());
    // Children of each layer in increasing index order, by walking the layers once.
    std::vector<std::vector<int>> children(static_cast<std::size_t>(count));
    std::vector<int> roots;
    for (int i = 0; i < count; ++i) {
        const auto& parent = layers[std::size_t(i)].parent;
        if (!parent) {
            roots.push_back(i);
        } else if (*parent >= 0 && *parent < count) {
            children[std::size_t(*parent)].push_back(i);
        }
    }
    std::vector<int> order;
    order.reserve(std::size_t(count));
    // (layer list, next position in it); the roots' list is the bottom entry.
    std::vector<std::pair<const std::vector<int>*, std::size_t>> stack{{&roots, 0}};
    while (!stack.empty()) {
        auto& [list, next] = stack.back();
        if (next == list->size()) {
            stack.pop_back();
            continue;
        }
        const int layer = (*list)[next++];
        order.push_back(layer);
        // A layer is reached only through its one parent, and a cycle never from a root, so each
        // listed layer is pushed once.
        if (!children[std::size_t(layer)].empty()) stack.emplace_back(&children[std::size_t(layer)], 0);
    }
    return order;
}

}  // namespace qv
