#pragma once

#include <QString>
#include <optional>

namespace qv {

// The per-user application-support folder, Quenmoor/Quenmoor under the platform's data location
// (Qt's AppDataLocation with organisation and application name "Quenmoor"), created
// with its parents. The first call also adopts the old data folder (oldAppDataFolder) when there is
// one; every later call returns the same path, so the adoption runs at most once per process.
// Throws AppSupportFolderError when the folder cannot be created. UI thread.
QString appSupportDirectory();

// The folder's path without creating it or adopting anything (the same rule as above).
QString appSupportLocation();

// The old data folder: the APPDATA environment variable (set only on Windows) joined with
// "QuorVanel/QuorVanel"; none when APPDATA is unset or empty.
std::optional<QString> oldAppDataFolder();

// Moves the old folder's direct entries into `newFolder` one by one; an entry whose name already
// exists in the new folder stays where it is, and a move that fails leaves its entry in place.
// The old folder is deleted when it ends up empty. Nothing in the new folder is ever overwritten.
// Returns the number of entries moved; 0 when the old folder is missing or is the new folder.
// Never throws.
int adoptOldAppData(const QString& oldFolder, const QString& newFolder);

// The support folder cannot be used. Carries a ready Turkish message.
class AppSupportFolderError : public std::exception {
public:
    explicit AppSupportFolderError(QString message)
        : message_(std::move(message)), what_(message_.toStdString()) {}
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString message_;
    std::string what_;
};

}  // namespace qv
