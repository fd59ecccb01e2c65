// The part tree and the part names of a model in the viewer: the view menu's two choices, applied to
// the package and stored in the model's naming.json.
#include <l10n/tr.h>
#include <model_package/model_package.h>
#include <part_naming/part_naming.h>

#include <QPointer>
#include <algorithm>

#include "main/viewer_screen_state.h"

namespace qv {

namespace {

using namespace std::chrono_literals;

// This is how long the message about a failed tree build stays on screen.
constexpr std::chrono::milliseconds kTreeFailureShown = 4s;

// The package's attribute examples; a record that cannot be read leaves none to offer.
UserStrings examplesOf(const ModelPackage& package) {
    try {
        return package.attributeExamples();
    } catch (...) {
        return {};
    }
}

// Any exception from the lookup becomes an empty result, which callers treat as "no such object".
std::optional<ModelObject> objectOrAbsent(const ModelPackage& package, qint64 renderId) {
    try {
        return package.objectByRenderId(renderId);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

// Reads the selected object again by its render id after the package's naming has changed. If the
// id no longer resolves, the selected model is cleared as well, and in that case the
// multi-selection ids are always emptied.
void ViewerScreenState::rereadSelectionOf(const std::shared_ptr<SceneModel>& model) {
    // Only a selection inside this model is touched; a selection in another model, or no
    // selection, leaves every field as it was.
    if (!selectedObject_ || selectedModel_ != model) return;
    selectedObject_ = objectOrAbsent(*model->package(), selectedObject_->renderId);
    if (!selectedObject_) selectedModel_.reset();
    selectedIds_.clear();
}

QCoro::Task<> ViewerScreenState::chooseTree() {
    if (!alive() || !activeModel_ || !services_.namingDialogs) co_return;
    const std::shared_ptr<SceneModel> model = activeModel_;
    const ModelPackage& package = *model->package();
    // A package with no grouping opens the dialog with an empty key list.
    const QStringList current = package.grouping() ? package.grouping()->keys : QStringList();
    QPointer<ViewerScreenState> self(this);
    std::shared_ptr<PartNamingDialogs> dialogs = services_.namingDialogs;
    // The model that was active when the dialog opened is held by shared_ptr, so it stays valid
    // across the await even if another model becomes active meanwhile.
    QCoro::Task<std::optional<QStringList>> asked = dialogs->chooseTree(current, examplesOf(package));
    const std::optional<QStringList> keys = co_await std::move(asked);
    // A cancelled dialog, which gives an empty result, or a destroyed state ends the task here
    // with nothing changed.
    if (!keys || !self || !alive()) co_return;
    QCoro::Task<bool> built = setTree(model, *keys);
    co_await std::move(built);
}

QCoro::Task<bool> ViewerScreenState::setTree(std::shared_ptr<SceneModel> model, QStringList keys) {
    if (!alive() || !model) co_return false;
    QPointer<ViewerScreenState> self(this);
    // PartNaming::chooseTree is given the package, the model's path and the keys. Its outcome
    // decides below whether this view updates.
    QCoro::Task<TreeOutcome> chosen = PartNaming::chooseTree(model->package(), model->path(), keys);
    const TreeOutcome outcome = co_await std::move(chosen);
    // Only the built outcome counts as success. This value is returned even when the state is
    // gone, so callers still learn the result.
    const bool ok = outcome == TreeOutcome::built;
    if (!self || !alive()) co_return ok;
    // A newer choice for this package decides what is shown; a closed model shows nothing.
    if (outcome == TreeOutcome::superseded || !inScene(model)) co_return false;
    if (!ok && services_.showMessage)
        services_.showMessage(qv::tr("Ağaç kurulamadı; dosyadaki katmanlar kullanılıyor."),
                              kTreeFailureShown);
    // The layer list changed: its flags and the focused layer's index no longer apply.
    model->resetLayers();
    focusedLayer_.reset();
    rereadSelectionOf(model);
    emit changed();
    // Visibility is applied again after the layer reset and awaited, so setTree finishes only once
    // that is done.
    co_await applyVisibility();
    co_return ok;
}

QCoro::Task<> ViewerScreenState::choosePartName() {
    if (!alive() || !activeModel_ || !services_.namingDialogs) co_return;
    const std::shared_ptr<SceneModel> model = activeModel_;
    const ModelPackage& package = *model->package();
    const std::optional<ModelObject> selected =
        selectedModel_ == model ? selectedObject_ : std::optional<ModelObject>();

    // The selected part's values are merged in. For example, if the package offers deck=3 and the
    // part has deck=5 and zone=A, the list ends up as deck=5 followed by an appended zone=A.
    UserStrings examples = examplesOf(package);
    if (selected) {
        // The selected part's own values are the better examples.
        for (const auto& [key, value] : selected->userStrings) {
            const auto known =
                std::find_if(examples.begin(), examples.end(),
                             [&key = key](const auto& example) { return example.first == key; });
            if (known != examples.end()) {
                known->second = value;
            } else {
                examples.emplace_back(key, value);
            }
        }
    }
    // Entries whose value is blank after trimming are dropped, including a blank value from the
    // selected part that replaced a package example.
    std::erase_if(examples, [](const auto& example) { return example.second.trimmed().isEmpty(); });
    // Without a selection, the object with render id 1 serves as the sample. If it cannot be read,
    // the dialog receives an empty name.
    const std::optional<ModelObject> sample = selected ? selected : objectOrAbsent(package, 1);

    QPointer<ViewerScreenState> self(this);
    std::shared_ptr<PartNamingDialogs> dialogs = services_.namingDialogs;
    // The result is a nested optional: an empty outer value means the dialog was cancelled, and an
    // empty inner value is passed on to setPartNameAttribute as an absent key.
    QCoro::Task<std::optional<std::optional<QString>>> asked = dialogs->choosePartName(
        package.nameAttribute(), sample ? sample->name : QString(), std::move(examples));
    const std::optional<std::optional<QString>> choice = co_await std::move(asked);
    if (!choice || !self || !alive()) co_return;
    setPartNameAttribute(model, *choice);
}

void ViewerScreenState::setPartNameAttribute(const std::shared_ptr<SceneModel>& model,
                                             std::optional<QString> key) {
    if (!alive() || !model) return;
    // The choice is applied to the package and stored at the model's path. The selection is then
    // read again because its name may have changed.
    PartNaming::choose(*model->package(), model->path(), std::move(key));
    rereadSelectionOf(model);
    emit changed();
}

}  // namespace qv
