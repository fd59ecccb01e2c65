#include <algorithm>

#include "model_manager/clash_plan.h"

namespace kv::model {

namespace {

std::optional<std::size_t> parent_of(const std::vector<ManifestLayer>& layers, std::size_t layer) {
    const auto& parent = layers[layer].parent;
    if (!parent || *parent >= layers.size()) return std::nullopt;
    return static_cast<std::size_t>(*parent);
}

}  // namespace

std::vector<std::string> layer_path(const std::vector<ManifestLayer>& layers) {
    std::vector<std::string> paths;
    paths.reserve(layers.size());
    for (std::size_t l = 0; l < layers.size(); ++l) {
        std::vector<std::size_t> chain{l};
        std::size_t current = l;
        while (chain.size() <= layers.size()) {
            const auto parent = parent_of(layers, current);
            if (!parent) break;
            current = *parent;
            chain.push_back(current);
        }
        std::string path;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if (!path.empty() || it != chain.rbegin()) path += "::";
            path += layers[*it].name;
        }
        paths.push_back(std::move(path));
    }
    return paths;
}

std::vector<bool> effective_layer_visibility(const std::vector<ManifestLayer>& layers) {
    std::vector<bool> result(layers.size(), true);
    std::vector<bool> visited(layers.size(), false);
    for (std::size_t l = 0; l < layers.size(); ++l) {
        std::fill(visited.begin(), visited.end(), false);
        std::size_t current = l;
        for (;;) {
            if (!layers[current].visible) {
                result[l] = false;
                break;
            }
            visited[current] = true;
            const auto parent = parent_of(layers, current);
            if (!parent || visited[*parent]) break;
            current = *parent;
        }
    }
    return result;
}

std::vector<std::vector<std::uint32_t>> side_layer_sets(const std::vector<ManifestLayer>& layers,
                                                        const std::vector<std::string>& paths,
                                                        const std::vector<std::string>& sides, std::size_t begin,
                                                        std::size_t end) {
    std::vector<std::vector<std::uint32_t>> sets;
    end = std::min(end, layers.size());
    for (std::size_t l = begin; l < end; ++l) {
        std::vector<std::uint32_t> set;
        std::size_t current = l;
        for (std::size_t visits = 0; visits <= layers.size(); ++visits) {
            for (std::size_t s = 0; s < sides.size(); ++s) {
                if (sides[s] == paths[current]) set.push_back(static_cast<std::uint32_t>(s));
            }
            const auto parent = parent_of(layers, current);
            if (!parent) break;
            current = *parent;
        }
        std::sort(set.begin(), set.end());
        set.erase(std::unique(set.begin(), set.end()), set.end());
        sets.push_back(std::move(set));
    }
    return sets;
}

std::optional<std::vector<bool>> select_layers(const std::vector<std::string>& values,
                                               const std::vector<ManifestLayer>& layers,
                                               const std::vector<std::string>& paths, std::uint64_t rule_number) {
    if (values.empty()) return std::nullopt;
    for (const std::string& v : values) {
        if (std::find(paths.begin(), paths.end(), v) == paths.end()) {
            throw clash::EngineError::unknown_layer(rule_number, v);
        }
    }
    std::vector<bool> selected(layers.size(), false);
    for (std::size_t l = 0; l < layers.size(); ++l) {
        std::size_t current = l;
        for (std::size_t visits = 0; visits <= layers.size() && !selected[l]; ++visits) {
            if (std::find(values.begin(), values.end(), paths[current]) != values.end()) selected[l] = true;
            const auto parent = parent_of(layers, current);
            if (!parent) break;
            current = *parent;
        }
    }
    return selected;
}

}  // namespace kv::model
