/*
 * Copies each listed sample package file from sample_model in the asset folder into sample_model
 * under the support folder and returns that folder's path. Files are streamed in 1 MiB chunks. A
 * folder that cannot be made, a source that cannot be opened, a target that cannot be written, a
 * read error or a failed commit throws SamplePackageError naming the file. Files already copied
 * before a failure stay in place.
 */
#include "main/sample_package.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace qv {

QString extractSamplePackage(const QString& assetFolder, const QString& supportFolder) {
    const QString sampleFolder = supportFolder + QStringLiteral("/sample_model");
    if (!QDir().mkpath(sampleFolder))
        throw SamplePackageError(QStringLiteral("Örnek model klasörü oluşturulamadı: ") + sampleFolder);
    const QDir assets(QDir(assetFolder).filePath(QStringLiteral("sample_model")));
    for (const char* name : kSamplePackageFiles) {
        const QString fileName = QString::fromLatin1(name);
        QFile source(assets.filePath(fileName));
        if (!source.open(QIODevice::ReadOnly))
            throw SamplePackageError(QStringLiteral("Örnek model dosyası bulunamadı: ") + fileName);
        // Written through a temporary file, so an interrupted copy never leaves half a package file.
        QSaveFile target(sampleFolder + QLatin1Char('/') + fileName);
        if (!target.open(QIODevice::WriteOnly))
            throw SamplePackageError(QStringLiteral("Örnek model dosyası yazılamadı: ") + fileName);
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(1 << 20);
            // Either failure leaves the loop early; the read-error check or the commit below then
            // turns it into an error.
            if (chunk.isEmpty() && source.error() != QFile::NoError) break;
            if (target.write(chunk) != chunk.size()) break;
        }
        if (source.error() != QFile::NoError || !target.commit())
            throw SamplePackageError(QStringLiteral("Örnek model dosyası yazılamadı: ") + fileName);
    }
    return sampleFolder;
}

}  // namespace qv
