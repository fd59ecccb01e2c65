#pragma once

#include <model_package/model_layer.h>
#include <model_package/model_object.h>

#include <QFrame>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace qv {

// The caption under a selected part's name: its layer's name (only when layers are given and the
// object's layer index lies inside them) and its dimensions, joined by " · "; empty when neither
// exists. `layers` is null when the part belongs to no known package.
QString partCaption(const ModelObject& object, const std::vector<ModelLayer>* layers);

// What a selection card or dock shows of the selected part.
struct SelectedPart {
    QString displayName;  // Turkish (ModelObject::displayName); translated when shown
    QString caption;      // partCaption
    bool hasMesh = false;

    static SelectedPart of(const ModelObject& object, const std::vector<ModelLayer>* layers);
};

// The card naming the selected part on a wide screen [selection-card], at most 520 wide: icon,
// name on one line, caption, and zoom / hide / isolate / clear buttons (hide and isolate only for a
// part with a mesh). Built from its inputs; holds no state. Names come from package files and are
// shown as plain text. UI thread.
class SelectionCard : public QFrame {
public:
    struct Actions {
        std::function<void()> zoom;
        std::function<void()> hide;
        std::function<void()> isolate;
        std::function<void()> clear;
    };
    SelectionCard(const SelectedPart& part, Actions actions, QWidget* parent = nullptr);
};

// The same on a narrow screen, above the measuring bar [selection-dock]: a header row with the
// name, caption and a close button, and a horizontally scrolling row of labelled actions
// [dock-actions]. Optional callbacks left empty leave their buttons out. UI thread.
class SelectionDock : public QFrame {
public:
    struct Actions {
        std::optional<QString> showAllLabel;  // Turkish, translated when shown
        std::function<void()> showAll;
        std::function<void()> zoom;
        std::function<void()> hide;
        std::function<void()> isolate;
        std::function<void()> section;     // none: no "Buradan kesit al"
        std::function<void()> properties;  // none until the properties exist
        std::function<void()> note;        // none until notes exist
        std::function<void()> clear;
    };
    SelectionDock(const SelectedPart& part, Actions actions, QWidget* parent = nullptr);
};

// The card of multi-select mode in the tool rail [multi-select-card]: the number of selected parts
// (or "Parçalara dokunun" with none) beside the mode switch, and zoom / hide / isolate / clear
// buttons, all disabled while nothing is selected. UI thread.
class MultiSelectCard : public QFrame {
public:
    struct Actions {
        std::function<void(bool on)> setMode;
        std::function<void()> zoom;
        std::function<void()> hide;
        std::function<void()> isolate;
        std::function<void()> clear;
    };
    MultiSelectCard(int selectedCount, bool modeOn, Actions actions, QWidget* parent = nullptr);
};

}  // namespace qv
