/*
 * Chooses which package objects take part in a clash run and maps engine results back to package
 * positions. A GroupOf callback gives each object a group or none. filter_objects drops objects
 * that have no group, counts hidden, mesh-less and approximate ones, and emits each remaining
 * object's broad-phase box and group together with its package position. PositionMap sorts id and
 * position pairs so that later lookups by id find the package entry. plan_layer_run chains the
 * path, side, group and filter steps, and object_instance_key and object_on_side read back through
 * the map.
 */
#include <algorithm>
#include <iterator>

#include "model_manager/clash_plan.h"

namespace kv::model {

namespace {

// A layer index outside the layer table counts as no layer.
std::optional<std::size_t> layer_of(const ManifestObject& o, std::size_t layer_count) {
    if (!o.layer || *o.layer >= layer_count) return std::nullopt;
    return static_cast<std::size_t>(*o.layer);
}

}  // namespace

ObjectCounters& ObjectCounters::operator+=(const ObjectCounters& o) {
    analysed_objects += o.analysed_objects;
    hidden_objects += o.hidden_objects;
    objects_without_mesh += o.objects_without_mesh;
    approximate_objects += o.approximate_objects;
    incomplete_objects += o.incomplete_objects;
    return *this;
}

clash::ObjectId to_object_id(const Uuid& id) {
    clash::ObjectId out;
    out.bytes = id.bytes;
    return out;
}

Uuid to_uuid(const clash::ObjectId& id) {
    Uuid out;
    out.bytes = id.bytes;
    return out;
}

GroupOf layer_group_finder(const std::vector<std::optional<std::uint32_t>>& layer_groups) {
    // The group table is captured by copy, so the callback stays usable after the argument is
    // gone. An object with no layer, an out-of-range layer, or a layer without a group gets none.
    return [layer_groups](const ManifestObject& o) -> std::optional<std::uint32_t> {
        const auto layer = layer_of(o, layer_groups.size());
        if (!layer) return std::nullopt;
        return layer_groups[*layer];
    };
}

GroupOf selection_group_finder(std::optional<std::vector<bool>> selection, std::uint32_t group) {
    return [selection = std::move(selection), group](const ManifestObject& o) -> std::optional<std::uint32_t> {
        // With no selection every object is in the group, even one without a layer; with a
        // selection its layer must be marked true.
        if (!selection) return group;
        const auto layer = layer_of(o, selection->size());
        if (!layer || !(*selection)[*layer]) return std::nullopt;
        return group;
    };
}

FilteredObjects filter_objects(const Package& package, const GroupOf& group_of,
                               const std::vector<bool>& effective_visibility) {
    FilteredObjects out;
    ObjectCounters& c = out.counters;
    // Room for every object at once: growing copies lists as long as the package.
    out.objects.reserve(package.objects.size());
    out.positions.reserve(package.objects.size());
    for (std::size_t p = 0; p < package.objects.size(); ++p) {
        const ManifestObject& o = package.objects[p];
        // Checks run in a fixed order: group, visibility, mesh, mesh source. Each excluded object
        // is counted under the first check it fails, at most once.
        const auto group = group_of(o);
        if (!group) continue;
        const auto layer = layer_of(o, effective_visibility.size());
        // A layer outside the visibility table leaves only the object's own flag to decide.
        if (!o.visible || (layer && !effective_visibility[*layer])) {
            ++c.hidden_objects;
            continue;
        }
        if (!o.mesh) {
            switch (o.geometry) {
            case GeometryKind::Mesh:
            case GeometryKind::Brep:
            case GeometryKind::Extrusion:
            case GeometryKind::Subd:
            case GeometryKind::Surface: ++c.objects_without_mesh; break;
            // Other geometry kinds without a mesh are skipped without being counted.
            default: break;
            }
            continue;
        }
        // Meshes built from a SubD control net are counted as approximate and are not analysed.
        if (o.mesh->source == MeshSource::SubdControlNet) {
            ++c.approximate_objects;
            continue;
        }
        std::optional<spatial::Aabb> box;
        if (o.bounds_mm) box = spatial::Aabb::create(o.bounds_mm->min, o.bounds_mm->max);
        // Missing bounds, or bounds that Aabb::create rejects, throw with the object's package
        // position.
        if (!box) throw clash::EngineError::invalid_mesh(p);
        out.objects.push_back(clash::BroadObject{to_object_id(o.object_id), *box, *group});
        out.positions.push_back(p);
        // An incomplete mesh is still analysed, but it is counted as well.
        if (!o.mesh->complete) ++c.incomplete_objects;
        ++c.analysed_objects;
    }
    return out;
}

// positions must run parallel to objects and be at least as long. Sorting by id and then position
// keeps the positions of a repeated id in ascending order.
PositionMap::PositionMap(const std::vector<clash::BroadObject>& objects, const std::vector<std::size_t>& positions) {
    entries_.reserve(objects.size());
    for (std::size_t k = 0; k < objects.size(); ++k) entries_.push_back({to_uuid(objects[k].id), positions[k]});
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return a.id != b.id ? a.id < b.id : a.position < b.position;
    });
}

// Example: entries (X, 3) and (X, 7) give at(X) = 7. An absent id throws out_of_range.
std::size_t PositionMap::at(const Uuid& id) const {
    // The last entry of the id's run holds its later position.
    const auto after = std::upper_bound(entries_.begin(), entries_.end(), id,
                                        [](const Uuid& key, const Entry& e) { return key < e.id; });
    if (after == entries_.begin() || std::prev(after)->id != id) throw std::out_of_range("PositionMap::at");
    return std::prev(after)->position;
}

// The order is required: side_layer_sets needs the side table from rule_sides, group_rules needs
// the filled group_table, and the filter needs the groups per layer. An unknown layer in any rule
// throws before any object is examined.
LayerRunPlan plan_layer_run(const Package& package, const std::vector<ClashRule>& rules) {
    LayerRunPlan run;
    std::vector<double> clearances;
    for (const ClashRule& rule : rules) clearances.push_back(rule.clearance_mm);
    const auto& layers = package.header.layers;
    const LayerPaths paths = layer_path(layers);
    run.sides = rule_sides(rules, paths);
    run.side_lists = side_layer_sets(layers, paths, run.sides.sides, 0, layers.size());
    std::vector<std::vector<std::uint32_t>> group_table;
    const auto layer_groups = intern_side_sets(run.side_lists, group_table);
    run.group_rules = group_rules(run.sides.rules, group_table, clearances);
    run.filtered = filter_objects(package, layer_group_finder(layer_groups), effective_layer_visibility(layers));
    run.positions = PositionMap(run.filtered.objects, run.filtered.positions);
    return run;
}

const std::optional<std::string>& object_instance_key(const Package& package, const PositionMap& positions,
                                                      const Uuid& id) {
    // The reference points into package and stays valid only while package does.
    return package.objects[positions.at(id)].instance_path;
}

// side is an index into the side table built by rule_sides; an object with no layer, or a layer
// outside the list, is on no side.
bool object_on_side(const Package& package, const PositionMap& positions,
                    const std::vector<std::vector<std::uint32_t>>& layer_side_lists, const Uuid& id,
                    std::uint32_t side) {
    const ManifestObject& o = package.objects[positions.at(id)];
    const auto layer = layer_of(o, layer_side_lists.size());
    if (!layer) return false;
    const auto& list = layer_side_lists[*layer];
    return std::find(list.begin(), list.end(), side) != list.end();
}

}  // namespace kv::model
