#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace embedding {
class BinaryMessenger;
}

namespace qv {

// The name of the method channel that the host's file-dialog plug-in serves.
inline constexpr const char* kFileDialogChannelName = "quenmoor/file_dialog";

// One entry of a file dialog's type list: the label shown as it is given, and the file extensions it
// admits, without the dot ("3dm").
struct FileTypeGroup {
    QString label;
    QStringList extensions;

    friend bool operator==(const FileTypeGroup&, const FileTypeGroup&) = default;
};

// The platform's file dialog could not be shown: the plug-in's error code ("busy", "bad_args",
// "not_implemented" when no plug-in answers) and its English message.
class FileDialogError : public std::runtime_error {
public:
    FileDialogError(std::string code, std::string message)
        : std::runtime_error(code + ": " + message), code_(std::move(code)), message_(std::move(message)) {}
    const std::string& code() const { return code_; }
    const std::string& message() const { return message_; }

private:
    std::string code_;
    std::string message_;
};

// The app's one way to let the user choose a file: the platform's open and save dialogs. Every screen
// that opens or writes a user file (models, screenshots, exports) goes through it, so tests script the
// chosen path. UI thread.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The path of an existing file the user chose among `typeGroups`, or none when they cancelled.
    // Throws FileDialogError.
    virtual QCoro::Task<std::optional<QString>> openFile(std::vector<FileTypeGroup> typeGroups) = 0;
    // The path the user chose to write to, starting from `suggestedName` (a file name), or none when
    // they cancelled. Throws FileDialogError.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString suggestedName,
                                                         std::vector<FileTypeGroup> typeGroups) = 0;
};

// The dialogs of the host's file-dialog plug-in over the engine's messenger ("openFile" and "saveFile"
// with "typeGroups" [{"label", "extensions"}] and "suggestedName"; the reply is the path or null).
// The messenger must outlive the returned object.
std::shared_ptr<FileDialogs> makeChannelFileDialogs(embedding::BinaryMessenger* messenger);

// The last segment of a path as the platform writes it (after the last "/"); the path itself when it
// has no separator.
QString lastPathSegment(const QString& path);

// The bare name of a file named by a model (a package's source file name, written on any system): the
// text after the last "/" or "\\". A save dialog's proposal built from it cannot lead the dialog into
// another folder.
QString bareFileName(const QString& name);

}  // namespace qv
