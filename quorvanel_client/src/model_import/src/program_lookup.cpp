#include "program_lookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace qv::detail {

std::optional<QString> findChildProgram(const char* environmentVariable, const QString& besideProgram,
                                        const QString& programFolder) {
    // The absolute path of the file that was checked: a bare name handed to QProcess would be looked up
    // on PATH instead, and another program of that name could run.
    const QString fromEnvironment = qEnvironmentVariable(environmentVariable);
    if (!fromEnvironment.isEmpty()) {
        const QFileInfo file(fromEnvironment);
        if (file.isFile()) return file.absoluteFilePath();
    }

    const QString folder = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    const QFileInfo path(QDir(folder).filePath(besideProgram));
    if (path.isFile()) return path.absoluteFilePath();
    return std::nullopt;
}

}  // namespace qv::detail
