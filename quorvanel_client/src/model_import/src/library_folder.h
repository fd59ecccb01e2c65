#pragma once

// The model library's blocking file work, run on worker threads by LocalModelLibrary. Failures of
// the file system are FileSystemError; paths are joined with "/".

#include <model_file/model_file.h>

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "model_import/model_library.h"

namespace qv::detail {

// The user's own files of a model that a re-import keeps, in order.
const QStringList& keptUserFiles();

// "<pid>-<microseconds since the epoch>".
QString newStamp();

// The entry of a model folder, or none when its manifest is missing, unreadable, not JSON or lacks a
// lower-case UUID "model_id", a text "source"."file_name" or integer "summary"."object_count" and
// "summary"."triangle_count".
std::optional<LibraryEntry> readEntry(const QString& folder);

std::vector<LibraryEntry> listFolder(const QString& root);

// Deletes a folder and everything below it (a link is removed, never followed); up to 5 attempts
// 200 ms apart. Nothing to do when it does not exist.
void deleteFolder(const QString& path);

// Deletes ".incoming-" and ".old-" children of the root last changed before `cutoff`; errors on one
// child are skipped.
void removeLeftovers(const QString& root, const QDateTime& cutoff);

// Copies each kept user file that `oldFolder` holds as a regular file (links are not followed) and
// `newFolder` lacks into `newFolder`. Any failure is thrown: the install must then stop.
void keepUserFiles(const QString& oldFolder, const QString& newFolder);

// Puts the package in `workFolder` at root/<its model id>, replacing a folder there; the replaced
// folder's user files are kept (keepUserFiles, before the swap). Returns the installed entry.
// `replacedOld` names where a replaced folder is moved before it is deleted (a failure to delete it
// is left to the sweep). Throws ImportFailure when the work folder holds no usable package.
LibraryEntry swapIntoPlace(const QString& root, const QString& workFolder, const QString& target,
                           const QString& replacedOld);

int adoptFolders(const QString& oldFolder, const QString& root);

void createFolderWithParents(const QString& path);

// Tests only: replaces the swap by the two plain renames used where the exchange is not offered.
void setExchangeDisabledForTests(bool disabled);

}  // namespace qv::detail
