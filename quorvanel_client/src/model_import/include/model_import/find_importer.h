#pragma once

#include <QString>

#include <optional>

namespace qv {

// The outside import tool: the file named by QUORVANEL_KVIMPORT when one exists there, else
// importer/kvimport in the program's folder when it exists, else none (3DM and EBMX import is then not
// offered). `programFolder` defaults to the running program's folder.
std::optional<QString> findImporter(const QString& programFolder = QString());

}  // namespace qv
