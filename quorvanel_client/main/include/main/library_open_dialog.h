#pragma once

// The open-model dialog: the library's models, the sample, a model file from another computer and
// the import of a 3DM or EBMX file. It opens nothing itself; it closes with the user's choice, which
// the viewer carries out.

#include <file_dialog/file_dialogs.h>
#include <model_import/model_library.h>

#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

#include "main/open_model_dialog.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace qv {

class OpenDialogTile;

// The prefix that tells apart entries of one title imported from different kinds of file: the rest
// of the entry's file name after its title, without its first ".", in upper case, and " · " ("3DM · ")
// when another entry of `entries` has the same title; otherwise empty (also when the rest is empty).
QString libraryTwinPrefix(const std::vector<LibraryEntry>& entries, std::size_t index);

// A library date as the dialog shows it: local time, "dd.MM.yyyy HH:mm".
QString libraryDate(const QDateTime& modified);

// The dialog. Every control the user acts on carries its key as objectName: "library-list" (the
// scrolling list), "open-add", "library-" + source file name (a row), "library-delete-" + source file
// name, "open-sample", "open-model-file", "import-clash", "import-file", "import-unavailable"; the
// confirmations carry "delete-confirm" and "replace-confirm" on their yes buttons. The library list is
// loaded when the dialog is made and again after each deletion. UI thread.
class LibraryOpenDialog : public QDialog {
    Q_OBJECT
public:
    LibraryOpenDialog(OpenDialogRequest request, std::shared_ptr<FileDialogs> fileDialogs,
                      QWidget* parent = nullptr);
    ~LibraryOpenDialog() override;

    // The choice the dialog closed with; none until then, or when it closed with "Kapat".
    const std::optional<OpenChoice>& choice() const { return choice_; }
    // The library's models as last listed; none while the list loads or when it failed.
    std::optional<std::vector<LibraryEntry>> entries() const;
    // Whether the newest library list has arrived (or failed).
    bool listSettled() const;
    // The error line's text as stored (Turkish; empty without an error).
    const QString& errorText() const { return error_; }

    // The library list of one load, shared with the coroutines that wait for it.
    struct ListLoad;

signals:
    // The library list has arrived (or failed); the rows show it. Not emitted for a list that
    // settles before the constructor returns.
    void listArrived();

protected:
    void changeEvent(QEvent* event) override;

private:
    void loadList();
    void rebuildRows();
    void retranslate();
    void setError(QString error);
    void choose(OpenChoice choice);
    QCoro::Task<> deleteEntry(LibraryEntry entry);
    // Asks the platform's file dialog for one file of `groups`; none when cancelled, when the dialog
    // cannot be shown (the error line says so) or when this dialog was closed meanwhile.
    QCoro::Task<std::optional<QString>> askForFile(std::vector<FileTypeGroup> groups);
    QCoro::Task<> pickModelFile();
    QCoro::Task<> pickImportFile();
    // Whether the dialog still waits for a choice (not closed, not gone).
    bool showing() const;

    OpenDialogRequest request_;
    std::shared_ptr<FileDialogs> fileDialogs_;
    std::shared_ptr<ListLoad> list_;
    bool clash_ = true;
    bool add_ = false;
    QString error_;
    std::optional<OpenChoice> choice_;

    QCheckBox* addSwitch_ = nullptr;
    QLabel* addLine_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    OpenDialogTile* sample_ = nullptr;
    OpenDialogTile* modelFile_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QCheckBox* clashBox_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QLabel* unavailable_ = nullptr;
    QPushButton* close_ = nullptr;
};

// The open-model dialog of the running app: shows LibraryOpenDialog modally over `parent` and yields its
// choice, or none when it is closed, dismissed or its parent goes away.
class WidgetOpenModelDialog : public OpenModelDialog {
public:
    WidgetOpenModelDialog(QWidget* parent, std::shared_ptr<FileDialogs> fileDialogs)
        : parent_(parent), fileDialogs_(std::move(fileDialogs)) {}
    QCoro::Task<std::optional<OpenChoice>> show(OpenDialogRequest request) override;

private:
    QPointer<QWidget> parent_;
    std::shared_ptr<FileDialogs> fileDialogs_;
};

}  // namespace qv
