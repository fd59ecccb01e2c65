// The names and position-number rules of parts that section drawings show: looked up by scene id,
// kept while the placed packages stay the same, and the rules per layer stored in naming.json.
#include <model_package/model_package.h>
#include <part_naming/part_naming.h>

#include <cstdint>

#include "main/viewer_screen_state.h"

namespace qv {

namespace {

// Changes whenever a package is placed or removed or a name attribute changes.
qint64 fingerprintOf(const std::vector<std::shared_ptr<SceneModel>>& models) {
    std::uint32_t k = std::uint32_t(models.size());
    for (const std::shared_ptr<SceneModel>& model : models) {
        const ModelPackage* package = model->package().get();
        const auto identity = std::uint32_t(reinterpret_cast<std::uintptr_t>(package));
        k = (31u * k + identity + std::uint32_t(package->nameRevision())) & 0x3FFFFFFFu;
    }
    return qint64(k);
}

}  // namespace

std::optional<QString> ViewerScreenState::drawingNameOf(SceneId id) {
    const qint64 key = fingerprintOf(openScene_.models());
    if (key != drawingNamesKey_) {
        drawingNamesKey_ = key;
        drawingNames_.clear();
    }
    if (auto found = drawingNames_.find(id); found != drawingNames_.end()) return found->second;
    std::optional<QString> name;
    try {
        if (const std::optional<ModelObject> object = openScene_.objectBySceneId(id)) name = object->label;
    } catch (...) {
        // A record that cannot be read: the part is nameless (painting never fails on it).
        name.reset();
    }
    drawingNames_[id] = name;
    return name;
}

std::map<QString, PozMode>& ViewerScreenState::_pozOf(const SceneModel& model) {
    auto found = pozByFolder_.find(model.path());
    if (found != pozByFolder_.end()) return found->second;
    std::map<QString, PozMode> rules;
    const QMap<QString, PozMode> saved = PartNaming::savedPoz(model.path());
    for (auto it = saved.begin(); it != saved.end(); ++it) rules.emplace(it.key(), it.value());
    return pozByFolder_.emplace(model.path(), std::move(rules)).first->second;
}

PozMode ViewerScreenState::pozModeOf(SceneId id) {
    const std::shared_ptr<SceneModel> model = openScene_.modelOf(id);
    if (!model) return PozMode::seen;
    std::optional<QString> layer;
    try {
        layer = model->package()->sourceLayerNameOf(id - model->idBase());
    } catch (...) {
        layer.reset();
    }
    if (!layer) return PozMode::seen;
    const std::map<QString, PozMode>& rules = _pozOf(*model);
    if (auto rule = rules.find(*layer); rule != rules.end()) return rule->second;
    return PartNaming::defaultPoz(*layer);
}

std::vector<std::pair<QString, PozMode>> ViewerScreenState::pozKinds() {
    std::vector<std::pair<QString, PozMode>> kinds;
    if (!activeModel_) return kinds;
    const std::map<QString, PozMode>& rules = _pozOf(*activeModel_);
    for (const ModelLayer& layer : activeModel_->package()->manifestLayers()) {
        const auto rule = rules.find(layer.name);
        kinds.emplace_back(layer.name,
                           rule != rules.end() ? rule->second : PartNaming::defaultPoz(layer.name));
    }
    return kinds;
}

void ViewerScreenState::setPozKind(const QString& layer, PozMode mode) {
    if (!activeModel_) return;
    std::map<QString, PozMode>& rules = _pozOf(*activeModel_);
    rules[layer] = mode;
    QMap<QString, PozMode> stored;
    for (const auto& [name, rule] : rules) stored.insert(name, rule);
    // A failed write is ignored by the naming service; the rule stays in force while the screen lives.
    PartNaming::choosePoz(activeModel_->path(), stored);
}

}  // namespace qv
