#include "model_import/find_importer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace qv {

std::optional<QString> findImporter(const QString& programFolder) {
    const QString fromEnvironment = qEnvironmentVariable("QUORVANEL_KVIMPORT");
    if (!fromEnvironment.isEmpty() && QFileInfo(fromEnvironment).isFile()) return fromEnvironment;

    const QString folder = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    const QString besideProgram = QDir(folder).filePath(QStringLiteral("importer/kvimport"));
    if (QFileInfo(besideProgram).isFile()) return besideProgram;
    return std::nullopt;
}

}  // namespace qv
