#pragma once

#include <model_package/model_layer.h>

#include <vector>

namespace qv {

// The layer indices of `layers` in tree pre-order: the roots in increasing index order, each layer
// followed by its whole subtree, siblings in increasing index order. A layer whose parent chain never
// reaches a root (a parent cycle, or a parent index outside the list) is not listed. Walks without
// recursion, so a deep tree costs no stack.
std::vector<int> layerOrder(const std::vector<ModelLayer>& layers);

}  // namespace qv
