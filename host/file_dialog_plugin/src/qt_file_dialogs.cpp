/*
 * Implements FileDialogs with one QFileDialog per request, set up from its kind, title, folder,
 * suggested name and type groups. Show opens the dialog window-modally and returns at once; the
 * finished signal later calls done with the first selected path in UTF-8, or nullopt, and the
 * dialog deletes itself on close.
 */
#include <file_dialog_plugin/file_dialog_plugin.h>

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

namespace file_dialog_plugin {
namespace {

QString ToQString(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// "Label (*.a *.b)" per group, the form QFileDialog's name filters take.
QStringList NameFilters(const std::vector<TypeGroup>& groups) {
    QStringList filters;
    for (const auto& group : groups) {
        QStringList patterns;
        for (const auto& extension : group.extensions)
            patterns << QStringLiteral("*.") + ToQString(extension);
        // A group without extensions matches every file: label "All" gives "All (*)", while
        // {"Images", ["png", "jpg"]} gives "Images (*.png *.jpg)".
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        filters << ToQString(group.label) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}

class QtFileDialogs final : public FileDialogs {
public:
    void Show(const FileDialogRequest& request,
              std::function<void(std::optional<std::string>)> done) override {
        // With no active window the parent is null and the dialog becomes a top-level window.
        auto* dialog = new QFileDialog(QApplication::activeWindow(), ToQString(request.title),
                                       ToQString(request.initial_directory));
        // The dialog frees itself once closed, so nothing here keeps a pointer to it.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        switch (request.kind) {
            case FileDialogRequest::Kind::OpenFile:
                dialog->setAcceptMode(QFileDialog::AcceptOpen);
                dialog->setFileMode(QFileDialog::ExistingFile);
                break;
            case FileDialogRequest::Kind::SaveFile:
                dialog->setAcceptMode(QFileDialog::AcceptSave);
                dialog->setFileMode(QFileDialog::AnyFile);
                if (!request.suggested_name.empty()) dialog->selectFile(ToQString(request.suggested_name));
                break;
            case FileDialogRequest::Kind::Directory:
                dialog->setAcceptMode(QFileDialog::AcceptOpen);
                dialog->setFileMode(QFileDialog::Directory);
                dialog->setOption(QFileDialog::ShowDirsOnly);
                break;
        }
        // Directory dialogs ignore typeGroups.
        if (request.kind != FileDialogRequest::Kind::Directory && !request.type_groups.empty())
            dialog->setNameFilters(NameFilters(request.type_groups));
        // A save dialog adds the first type's extension to a name typed without one, so the file it
        // asks about before replacing is the file that will be written.
        if (request.kind == FileDialogRequest::Kind::SaveFile && !request.type_groups.empty() &&
            !request.type_groups.front().extensions.empty())
            dialog->setDefaultSuffix(ToQString(request.type_groups.front().extensions.front()));
        // Using the dialog as the context ties the connection to its life. A rejected dialog and
        // an accepted one with an empty selection both give nullopt.
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int code) {
            const QStringList files = dialog->selectedFiles();
            if (code == QDialog::Accepted && !files.isEmpty())
                done(files.first().toStdString());
            else
                done(std::nullopt);
        });
        dialog->open();
    }
};

}  // namespace

std::unique_ptr<FileDialogs> MakeQtFileDialogs() {
    return std::make_unique<QtFileDialogs>();
}

}  // namespace file_dialog_plugin
