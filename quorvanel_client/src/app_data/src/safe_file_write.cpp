#include <app_data/safe_file_write.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace qv {

bool writeFileReplacing(const QString& path, const QByteArray& content) {
    if (path.isEmpty()) {
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    const QString temporary = path + QStringLiteral(".yeni");
    {
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return false;
        }
        const bool written = file.write(content) == content.size() && file.flush();
        file.close();
        if (!written || file.error() != QFileDevice::NoError) {
            QFile::remove(temporary);
            return false;
        }
    }
    // QFile::rename refuses to overwrite; the C rename replaces the target in one step on POSIX.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

}  // namespace qv
