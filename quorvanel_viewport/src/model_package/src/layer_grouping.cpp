/*
 * Groups objects into a tree of layers by the values of a list of user-string keys. The builder
 * turns each object's values into a path of nodes, one level per key, and objects with the same
 * leading values share those nodes. finish() lays the nodes out as layers in sorted depth-first
 * order, with one colour per top-level branch. addObject or addObjectValues must be called once
 * per object, in object order, since the i-th call gives objectLayer[i]; build does that for a
 * whole list.
 */
#include <model_package/layer_grouping.h>

#include <algorithm>
#include <map>
#include <utility>

namespace qv {
namespace {

// Colours handed to top-level layers in their sorted order; the 13th top-level layer starts again
// at the first entry.
constexpr std::uint32_t kPalette[12] = {
    0xFF5EA0DE, 0xFFE28E3E, 0xFF6CB860, 0xFFDEC454, 0xFF9E78CC, 0xFFD66060,
    0xFF3AA6A0, 0xFFCC82AA, 0xFF8C8CD2, 0xFFB0CC6E, 0xFF7A96B8, 0xFFBEAA78,
};

constexpr int kNoNode = -1;

}  // namespace

QString LayerGrouping::unspecifiedName() {
    return QStringLiteral("Belirtilmemiş");
}

struct LayerGroupingBuilder::Impl {
    QStringList keys;
    // Nodes in creation order: name and parent node (kNoNode for top level).
    std::vector<std::pair<QString, int>> nodes;
    // Finds the child of a node by its name, so objects with equal values along the path end in
    // the same node.
    std::map<std::pair<int, QString>, int> nodeOf;
    // The node each added object ended in, by call order; kNoNode when there are no keys.
    std::vector<int> objectNode;
    std::vector<QString> values;  // addObject's per-key values, kept for the next object
};

LayerGroupingBuilder::LayerGroupingBuilder(QStringList keys) : impl_(std::make_unique<Impl>()) {
    impl_->keys = std::move(keys);
}

LayerGroupingBuilder::~LayerGroupingBuilder() = default;

void LayerGroupingBuilder::addObject(const UserStrings& userStrings) {
    std::vector<QString>& values = impl_->values;
    // Every key starts empty, so a key the object lacks reads as blank.
    values.assign(static_cast<size_t>(impl_->keys.size()), QString());
    for (qsizetype k = 0; k < impl_->keys.size(); ++k) {
        // A key given twice keeps the later value, as in the package's own reading.
        for (const auto& [name, text] : userStrings) {
            if (name == impl_->keys[k]) {
                values[static_cast<size_t>(k)] = text;
            }
        }
    }
    addObjectValues(values);
}

void LayerGroupingBuilder::addObjectValues(const std::vector<QString>& values) {
    int current = kNoNode;
    for (size_t k = 0; k < static_cast<size_t>(impl_->keys.size()); ++k) {
        // Values are trimmed, so " 2 " and "2" share a node; a list shorter than the keys counts
        // the rest as blank.
        QString value = k < values.size() ? values[k].trimmed() : QString();
        const bool blank = value.isEmpty();
        if (blank) {
            value = LayerGrouping::unspecifiedName();
        }
        const auto [it, inserted] =
            impl_->nodeOf.try_emplace({current, value}, static_cast<int>(impl_->nodes.size()));
        if (inserted) {
            impl_->nodes.emplace_back(value, current);
        }
        current = it->second;
        // A blank value ends the path at the unspecified node: with keys [Floor, Type] and Floor
        // blank, the object sits in a top-level unspecified layer and Type is not looked at.
        if (blank) {
            break;
        }
    }
    impl_->objectNode.push_back(current);
}

LayerGrouping LayerGroupingBuilder::finish() const {
    const auto& nodes = impl_->nodes;
    // Children per node, in creation order; index nodes.size() holds the top level.
    const int topLevel = static_cast<int>(nodes.size());
    std::vector<std::vector<int>> children(nodes.size() + 1);
    for (int node = 0; node < static_cast<int>(nodes.size()); ++node) {
        const int parent = nodes[static_cast<size_t>(node)].second;
        children[static_cast<size_t>(parent == kNoNode ? topLevel : parent)].push_back(node);
    }

    LayerGrouping grouping;
    grouping.keys = impl_->keys;
    grouping.layers.reserve(nodes.size());
    std::vector<int> layerOfNode(nodes.size(), -1);
    int nextPaletteEntry = 0;

    // Explicit stack instead of recursion: the depth is the number of keys, but a stack keeps a long
    // key list from ever exhausting the thread's stack.
    struct Frame {
        std::vector<int> group;
        size_t next = 0;
        std::optional<int> parentLayer;
        std::uint32_t colour = 0;
    };
    auto sortedGroup = [&](int owner) {
        std::vector<int> group = children[static_cast<size_t>(owner)];
        // Stable, so names that naturalLess finds equal keep their creation order.
        std::stable_sort(group.begin(), group.end(), [&](int a, int b) {
            return naturalLess(nodes[static_cast<size_t>(a)].first, nodes[static_cast<size_t>(b)].first);
        });
        return group;
    };
    std::vector<Frame> stack;
    stack.push_back({sortedGroup(topLevel), 0, std::nullopt, 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.group.size()) {
            stack.pop_back();
            continue;
        }
        const int node = frame.group[frame.next++];
        // Only the top-level frame has no parent layer, so descendants take their branch's colour.
        const std::uint32_t colour = frame.parentLayer ? frame.colour : kPalette[nextPaletteEntry++ % 12];
        const int layerIndex = static_cast<int>(grouping.layers.size());
        grouping.layers.push_back({nodes[static_cast<size_t>(node)].first, frame.parentLayer, colour, true});
        // Layers are numbered in pre-order, so a parent's index is below its children's.
        layerOfNode[static_cast<size_t>(node)] = layerIndex;
        Frame child{sortedGroup(node), 0, layerIndex, colour};
        stack.push_back(std::move(child));  // `frame` is not used after this point
    }

    grouping.objectLayer.reserve(impl_->objectNode.size());
    for (int node : impl_->objectNode) {
        grouping.objectLayer.push_back(node == kNoNode ? -1 : layerOfNode[static_cast<size_t>(node)]);
    }
    return grouping;
}

LayerGrouping LayerGrouping::build(const QStringList& keys, const std::vector<UserStrings>& objects) {
    LayerGroupingBuilder builder(keys);
    for (const UserStrings& userStrings : objects) {
        builder.addObject(userStrings);
    }
    return builder.finish();
}

}  // namespace qv
