#pragma once

#include <QString>

#include <optional>

namespace qv {

// The outside import tool: the file named by QUORVANEL_KVIMPORT when one exists there, else
// importer/kvimport in the program's folder when it exists, else none (3DM and EBMX import is then not
// offered). The path is absolute (a relative QUORVANEL_KVIMPORT is taken from the working folder), so
// the program that runs is the file that was checked. `programFolder` defaults to the running
// program's folder.
std::optional<QString> findImporter(const QString& programFolder = QString());

}  // namespace qv
