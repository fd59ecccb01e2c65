#pragma once
// The clash plan: from layer choices and a package's layer table to the clash engine's input (groups,
// group rules, objects with boxes) and the lookups the runs use while they work.
//
// Layer path: a layer's name preceded by its ancestors' names, root first, joined with "::". Paths are
// compared byte for byte. Parent indexes and object layer indexes outside the layer table are treated
// as absent (the layer is a root, the object has no layer); the table is never read outside its bounds.
// Parent cycles never hang a walk: every walk visits at most (number of layers + 1) layers.
//
// Errors are kv::clash::EngineError (UnknownLayer, InvalidMesh). All results are plain values built
// once per analysis, on one thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <clash_engine/broad_phase.h>
#include <clash_engine/clash_run.h>

#include "model_manager/package.h"

namespace kv::model {

struct ClashRule {
    std::string a;              // side a: a layer path
    std::string b;              // side b: a layer path
    double clearance_mm = 0.0;  // 0: penetrations only
    friend bool operator==(const ClashRule&, const ClashRule&) = default;
};

struct ClashPlan {
    std::vector<ClashRule> rules;  // a rule's number is its position
    double contact_tolerance_mm = 1.0;
};

// One side index per rule side; `a == b` gives the same index twice.
struct RuleSides {
    std::vector<std::string> sides;                                // distinct texts, first appearance order
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rules;    // (side of a, side of b) per rule
};

struct GroupRules {
    std::vector<clash::GroupRule> rules;
    std::vector<std::size_t> rule_table;  // for each group rule, the number of its ClashRule
};

struct ObjectCounters {
    std::uint32_t analysed_objects = 0;
    std::uint32_t hidden_objects = 0;
    std::uint32_t objects_without_mesh = 0;
    std::uint32_t approximate_objects = 0;
    std::uint32_t incomplete_objects = 0;
    ObjectCounters& operator+=(const ObjectCounters& o);
    friend bool operator==(const ObjectCounters&, const ObjectCounters&) = default;
};

struct FilteredObjects {
    std::vector<clash::BroadObject> objects;  // package order
    std::vector<std::size_t> positions;       // position in the package's object list, per object
    ObjectCounters counters;
};

// Object id -> position in the package's object list, for the objects that take part in a run. A
// sorted list instead of a node-based map: it holds every object of a ship and is asked about a few,
// and one block of memory is built and freed far faster than a node per object.
class PositionMap {
public:
    PositionMap() = default;
    // objects[k] lies at positions[k]; positions ascend. A repeated id maps to its later position.
    PositionMap(const std::vector<clash::BroadObject>& objects, const std::vector<std::size_t>& positions);
    // Throws std::out_of_range for an id that is not in the map.
    std::size_t at(const Uuid& id) const;

private:
    struct Entry {
        Uuid id;
        std::size_t position;
    };
    std::vector<Entry> entries_;  // by id, then position
};
struct ObjectOrigin {
    std::uint32_t model = 0;   // 0 first package, 1 second
    std::size_t position = 0;  // in that package's object list
};
using OriginMap = std::unordered_map<Uuid, ObjectOrigin, UuidHash>;

// The layer paths of one layer table. The texts are not spelled out: in a deep table they grow with the
// square of its depth (3,000 nested layers of 200-character names would take 0.9 GB), so a path is
// compared with a text by walking the table, and spelled out only on request. Every query is linear in
// the number of layers and the bytes of their names; a layer on or below a parent cycle, whose path is
// (number of layers + 1) names long, costs up to (number of layers + 1) steps more. Keeps its own copy
// of the names and parents; a plain value.
class LayerPaths {
public:
    LayerPaths() = default;
    explicit LayerPaths(const std::vector<ManifestLayer>& layers);

    std::size_t size() const noexcept { return names_.size(); }
    // The path of `layer` spelled out (layer < size()).
    std::string text(std::size_t layer) const;
    // One flag per layer: its path equals `text` byte for byte.
    std::vector<bool> layers_with_path(std::string_view text) const;
    // Some layer's path equals `text`.
    bool contains(std::string_view text) const;

private:
    bool walk_matches(std::size_t layer, std::string_view text) const;

    std::vector<std::string> names_;
    std::vector<std::optional<std::size_t>> parents_;  // inside the table, or none
    std::vector<std::size_t> rooted_order_;            // layers that reach a root, parents first
    std::vector<std::uint64_t> length_;                // path length in bytes (layers that reach a root)
    std::vector<bool> rooted_;
};

LayerPaths layer_path(const std::vector<ManifestLayer>& layers);
std::vector<bool> effective_layer_visibility(const std::vector<ManifestLayer>& layers);

// Every pair of visible root layers (table order, i < j), clearance 0; tolerance 1.0.
ClashPlan default_rules(const Header& header);
// Rules from --a and --b values; an omitted side stands for the visible roots. Mirror pairs are skipped.
std::vector<ClashRule> user_rules(const std::vector<std::string>& a_values, const std::vector<std::string>& b_values,
                                  const std::vector<ManifestLayer>& layers);

// Throws EngineError::unknown_layer(rule number, text) for the first side that is no layer's path.
RuleSides rule_sides(const std::vector<ClashRule>& rules, const LayerPaths& paths);
// One ascending side list per layer in [begin, end): the sides whose text is the path of the layer or
// of one of its ancestors.
std::vector<std::vector<std::uint32_t>> side_layer_sets(const std::vector<ManifestLayer>& layers,
                                                        const LayerPaths& paths,
                                                        const std::vector<std::string>& sides, std::size_t begin,
                                                        std::size_t end);
// The group of each layer (none for an empty list); new lists are appended to `group_table`.
std::vector<std::optional<std::uint32_t>> intern_side_sets(const std::vector<std::vector<std::uint32_t>>& side_sets,
                                                           std::vector<std::vector<std::uint32_t>>& group_table);
GroupRules group_rules(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& rule_side_pairs,
                       const std::vector<std::vector<std::uint32_t>>& group_table,
                       const std::vector<double>& clearances_mm);

// Two packages: none without values; else one flag per layer (the layer or an ancestor is given).
// Throws EngineError::unknown_layer(rule_number, value) for the first value that is no layer's path.
std::optional<std::vector<bool>> select_layers(const std::vector<std::string>& values,
                                               const std::vector<ManifestLayer>& layers,
                                               const LayerPaths& paths, std::uint64_t rule_number);

// How an object's group is found: none means the object does not take part (and is not counted).
using GroupOf = std::function<std::optional<std::uint32_t>(const ManifestObject&)>;
// Hidden, mesh-less and approximate objects are counted and skipped; the others need a valid
// "bounds_mm", else EngineError::invalid_mesh(position).
FilteredObjects filter_objects(const Package& package, const GroupOf& group_of,
                               const std::vector<bool>& effective_visibility);

// The group finder of a one-package analysis: the group of the object's layer.
GroupOf layer_group_finder(const std::vector<std::optional<std::uint32_t>>& layer_groups);
// The group finder of a two-package analysis: `group` for objects on a selected layer (or every
// object without a selection).
GroupOf selection_group_finder(std::optional<std::vector<bool>> selection, std::uint32_t group);

// What one package's layer rules run with: the rules' sides, each layer's side list, the group rules,
// and the objects that take part with their places in the package. Throws as rule_sides and
// filter_objects do.
struct LayerRunPlan {
    RuleSides sides;
    std::vector<std::vector<std::uint32_t>> side_lists;
    GroupRules group_rules;
    FilteredObjects filtered;
    PositionMap positions;
};
LayerRunPlan plan_layer_run(const Package& package, const std::vector<ClashRule>& rules);

// The object's "instance_path", or none.
const std::optional<std::string>& object_instance_key(const Package& package, const PositionMap& positions,
                                                      const Uuid& id);
// Whether the object's layer lies on the side; false for an object without a layer.
bool object_on_side(const Package& package, const PositionMap& positions,
                    const std::vector<std::vector<std::uint32_t>>& layer_side_lists, const Uuid& id,
                    std::uint32_t side);

// Id conversions between the package's and the engine's identical 16-byte ids.
clash::ObjectId to_object_id(const Uuid& id);
Uuid to_uuid(const clash::ObjectId& id);

}  // namespace kv::model
