/*
 * Looks up the import tool's path through detail::findChildProgram, given a variable name, a
 * relative path and the program folder.
 */
#include "model_import/find_importer.h"

#include "program_lookup.h"

namespace qv {

std::optional<QString> findImporter(const QString& programFolder) {
    return detail::findChildProgram("QUORVANEL_KVIMPORT", QStringLiteral("importer/kvimport"), programFolder);
}

}  // namespace qv
