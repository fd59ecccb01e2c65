/*
 * Finds the app's support folder and creates it once per process, then moves into it whatever the
 * older APPDATA folder holds without replacing anything already there. appSupportDirectory caches
 * the result of its first call, so every later call returns the same folder or throws the same
 * way.
 */
#include "main/app_support_folder.h"

#include <app_data/support_location.h>

#include <QDir>
#include <QFileInfo>
#include <mutex>

namespace qv {

QString appSupportLocation() {
    return supportFolderLocation();
}

std::optional<QString> oldAppDataFolder() {
    const QString appData = qEnvironmentVariable("APPDATA");
    // With APPDATA unset or empty there is no old folder to adopt.
    if (appData.isEmpty()) return std::nullopt;
    return QDir(appData).filePath(QStringLiteral("QuorVanel/QuorVanel"));
}

int adoptOldAppData(const QString& oldFolder, const QString& newFolder) {
    const QFileInfo oldInfo(oldFolder);
    if (!oldInfo.isDir()) return 0;
    // When both paths name the same folder, moving would be meaningless, so nothing is moved.
    if (oldInfo.absoluteFilePath() == QFileInfo(newFolder).absoluteFilePath()) return 0;
    QDir target(newFolder);
    if (!target.mkpath(QStringLiteral("."))) return 0;

    int moved = 0;
    QDir old(oldFolder);
    const QStringList entries =
        old.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString& name : entries) {
        const QString destination = target.filePath(name);
        // A dangling link counts as present too: nothing at the target is ever replaced.
        if (QFileInfo(destination).exists() || QFileInfo(destination).isSymLink()) continue;
        // A rename that fails leaves that entry in the old folder and is not counted.
        if (QDir().rename(old.filePath(name), destination)) ++moved;
    }
    const bool empty =
        old.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
    // The old folder is removed only when every entry has left it.
    if (empty) QDir().rmdir(oldInfo.absoluteFilePath());
    return moved;
}

QString appSupportDirectory() {
    static std::once_flag once;
    static QString folder;
    static bool created = false;
    // Creation and adoption run at most once, even across threads. A failure is not retried later.
    std::call_once(once, [] {
        folder = supportFolderLocation();
        created = !folder.isEmpty() && QDir().mkpath(folder);
        if (created) {
            if (const auto old = oldAppDataFolder()) adoptOldAppData(*old, folder);
        }
    });
    // Thrown on each call when the first call could not create the folder.
    if (!created) throw AppSupportFolderError(QStringLiteral("Uygulama klasörü oluşturulamadı: ") + folder);
    return folder;
}

}  // namespace qv
