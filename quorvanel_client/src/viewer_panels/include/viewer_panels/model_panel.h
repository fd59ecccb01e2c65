#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "viewer_panels/model_row.h"

class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace qv {

class ElidedLabel;

class SceneModel;
class SessionController;
class Warnings;

// Everything the model panel shows, filled by the viewer screen from its state at every refresh.
// An absent callback hides (or, for open, disables) its control.
struct ModelPanelInputs {
    std::function<void()> open;
    std::function<void()> exportModel;
    std::function<void()> firmModels;
    std::function<void()> guide;
    std::function<void()> about;
    // The session above the screen (SessionScope::maybeOf), or null.
    SessionController* session = nullptr;

    std::vector<std::shared_ptr<SceneModel>> models;  // in scene order
    std::shared_ptr<SceneModel> active;
    bool loading = false;
    std::optional<QString> loadError;  // Turkish
    std::function<void(std::shared_ptr<SceneModel>)> activate;
    std::function<void(std::shared_ptr<SceneModel>, bool shown)> setModelShown;
    std::function<void(std::shared_ptr<SceneModel>)> remove;

    bool clashTabOpen = false;
    std::function<void(bool clashTab)> setClashTab;
    // The number of clashes in the active model's own report, or none without one.
    std::optional<int> clashCount;
    // The selected part's display name, or none.
    std::optional<QString> selectionName;
};

// The side panel: the title row with its buttons (open-model, firm-models-open, export-model,
// account-open, guide-open, about-open), then the load error [load-error], the loading or empty
// text [no-model], or the model block: the open models [model-list] when two or more are open, the
// active model's title [model-title], its summary [model-summary] and warnings [model-warnings];
// below it the tab switch [tab-layers]/[tab-clashes] over the tab's content (the slots the screen
// fills: layersSlot(), clashSlot()) and, while the panel is at least 440 px high, the selection
// box [selection-panel]. Long-lived: setInputs re-fills it in place. UI thread.
class ModelPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSelectionMinHeight = 440;
    static constexpr int kModelListMaxHeight = 132;

    explicit ModelPanel(PanelColors colors, QWidget* parent = nullptr);

    void setInputs(ModelPanelInputs inputs);
    const ModelPanelInputs& inputs() const { return inputs_; }

    // The title row [viewer-buttons], where a feature may add a button of its own after the others.
    QWidget* headerRow() const { return headerRow_; }
    void addHeaderWidget(QWidget* widget);
    // The containers of the two tabs' content (a QVBoxLayout without margins each).
    QWidget* layersSlot() const { return layersSlot_; }
    QWidget* clashSlot() const { return clashSlot_; }
    // The properties area of the selection box, below its heading and selection label. Once it
    // holds a widget, that widget names the selected part and the label only says "Seçim yok".
    QWidget* propertiesSlot() const { return propertiesSlot_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void refreshRows();
    void refreshSelectionBox();
    // Gives the selection box the height of its content, at most 40 % of the panel's.
    void fitSelectionBox();

    PanelColors colors_;
    ModelPanelInputs inputs_;
    QWidget* headerRow_;
    QLabel* title_;
    QToolButton* open_;
    QToolButton* firmModels_;
    QToolButton* export_;
    QToolButton* account_;
    QToolButton* guide_;
    QToolButton* about_;
    QLabel* loadError_;
    QLabel* noModel_;
    QProgressBar* loadingBar_;
    QWidget* modelBlock_;
    QLabel* modelsHeading_;
    QScrollArea* modelList_;
    QVBoxLayout* rowsLayout_;
    std::vector<ModelRow*> rows_;
    QWidget* listDivider_;
    ElidedLabel* modelTitle_;
    QLabel* summary_;
    Warnings* warnings_;
    QWidget* tabs_;
    QPushButton* tabLayers_;
    QPushButton* tabClashes_;
    QStackedWidget* tabContent_;
    QWidget* layersSlot_;
    QWidget* clashSlot_;
    QWidget* selectionDivider_;
    QScrollArea* selectionPanel_;
    QLabel* selectionHeading_;
    QLabel* selectionLabel_;
    QWidget* propertiesSlot_;
    QWidget* bottomStretch_;
};

}  // namespace qv
