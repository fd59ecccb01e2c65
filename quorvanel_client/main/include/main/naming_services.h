#pragma once

#include <model_package/model_object.h>
#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "main/model_folder_files.h"

class QWidget;

namespace qv {

// The tree and part-name dialogs as the viewer reaches them; tests answer with scripted choices.
class PartNamingDialogs {
public:
    virtual ~PartNamingDialogs() = default;
    // The levels of the part tree (empty: the file's layers), or none when the user cancels.
    // `current`: the levels in force; `examples`: attribute → sample value, in the model's order.
    virtual QCoro::Task<std::optional<QStringList>> chooseTree(QStringList current, UserStrings examples) = 0;
    // The attribute that names the parts, inside a choice whose none is the name in the file; no
    // choice at all when the user cancels. `sample`: a part's name in the file (may be empty).
    virtual QCoro::Task<std::optional<std::optional<QString>>> choosePartName(std::optional<QString> current,
                                                                              QString sample,
                                                                              UserStrings examples) = 0;
};

// The real dialogs, window-modal over `parent`, in the app's theme. A dialog whose parent goes away
// counts as cancelled.
std::shared_ptr<PartNamingDialogs> makePartNamingDialogs(QWidget* parent);

// What the viewer does with the files beside a model's package, as far as they are built: part naming
// (the name attribute and the part tree of naming.json) is applied. The measurements and saved views
// are loaded by the screen's state itself, the note book is opened by the viewer's notes when the
// state says so (ViewerScreenState::notesLoaded).
class PlaceholderModelFolderFiles : public ModelFolderFiles {
public:
    // The saved name attribute (or the EBMX default), then the saved part tree, awaited.
    QCoro::Task<> applyNaming(std::shared_ptr<ModelPackage> package) override;
    void openModelFiles(std::optional<QString>) override {}
};

}  // namespace qv
