#pragma once

#include <model_package/model_package.h>
#include <object_properties/context_entries.h>
#include <object_properties/property_rows.h>
#include <qcoro/qcorotask.h>

#include <QDialog>
#include <QPoint>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;

namespace qv {

class SceneModel;
class ViewerScreen;

// The menu of a secondary click on the viewport [viewport-context-menu]: one action per entry with
// the object name of its key; the title is disabled and cut with an ellipsis. Texts are translated
// here, "&" is doubled and the hint sits after a tab. Owned by `parent`.
QMenu* buildContextMenu(const std::vector<ContextEntry>& entries, QWidget* parent);

// Shows the menu at a global position and completes with the chosen entry's value, or none when
// the menu was dismissed or destroyed. Never runs a nested event loop.
QCoro::Task<std::optional<QString>> chooseFromMenu(QMenu* menu, QPoint globalPosition);

// The properties of a part [properties-dialog]: one row per property in a scroll area 520 wide, the
// labels translated, the values shown as they are and selectable (always as plain text, since they
// come from model files and the server). "Kopyala" [properties-copy] puts the rows on the clipboard
// and keeps the dialog open; "Kapat" [properties-close] closes it.
class PropertiesDialog : public QDialog {
    Q_OBJECT
public:
    PropertiesDialog(QString displayName, PropertyRows rows, QWidget* parent = nullptr);

    // What "Kopyala" puts on the clipboard.
    QString copyText() const { return propertiesCopyText(displayName_, rows_); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QString displayName_;
    PropertyRows rows_;
    std::vector<QLabel*> labels_;
    QPushButton* copy_ = nullptr;
    QPushButton* close_ = nullptr;
};

// The location rows of a part of `model` (none without a model or a ship reference), as property rows.
PropertyRows locationRowsOf(ViewerScreen& screen, const std::shared_ptr<SceneModel>& model,
                            const ModelObject& object);

// The properties dialog's rows for a part of `package`: the location rows when a placed model holds
// the package, the part's own rows, the model's title and the part's first three notes.
PropertyRows propertiesDialogRowsOf(ViewerScreen& screen, const ModelObject& object,
                                    const std::shared_ptr<ModelPackage>& package);

// The properties of one part of the screen's open models, in a dialog over the screen; completes
// when the dialog closes or the screen goes away.
QCoro::Task<> showProperties(ViewerScreen* screen, ModelObject object, std::shared_ptr<ModelPackage> package);

// What the context menu offers besides the fixed entries, filled from the services the app has.
ContextServices contextServicesOf(const ViewerScreen& screen);

// The secondary click's menu and its actions for the part `picked` (0: empty space).
QCoro::Task<> onViewportContext(ViewerScreen* screen, QPoint globalPosition, std::int64_t picked);

// Installs onViewportContext as the screen's viewport context callback.
void installViewportContextMenu(ViewerScreen* screen);

}  // namespace qv
