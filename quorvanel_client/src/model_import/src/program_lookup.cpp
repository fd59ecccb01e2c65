#include "program_lookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace qv::detail {

std::optional<QString> findChildProgram(const char* environmentVariable, const QString& besideProgram,
                                        const QString& programFolder) {
    const QString fromEnvironment = qEnvironmentVariable(environmentVariable);
    if (!fromEnvironment.isEmpty() && QFileInfo(fromEnvironment).isFile()) return fromEnvironment;

    const QString folder = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    const QString path = QDir(folder).filePath(besideProgram);
    if (QFileInfo(path).isFile()) return path;
    return std::nullopt;
}

}  // namespace qv::detail
