/*
 * Turns the nonzero import counters into warning sentences, one per counter, each the counter's
 * number followed by its text.
 */
#include <model_package/import_summary.h>

namespace qv {

QStringList ImportSummary::warnings() const {
    // The order of this array fixes the order of the warnings; objectCount has no entry, so it
    // never yields a sentence.
    const std::pair<qint64, const char*> sentences[] = {
        {surfacesWithoutMesh,
         " yüzey/katı nesnenin görüntü meshi yok; bu nesneler çizilmiyor (dosya mesh'siz kaydedilmiş "
         "olabilir)."},
        {incompleteMeshes, " nesnenin bazı yüzleri eksik çiziliyor."},
        {tessellationFailedFaces, " yüz meshlenemedi ve çizilmiyor."},
        {approximateSubdMeshes, " SubD nesnesi yalnızca kaba kontrol ağıyla gösteriliyor."},
        {coarsenedMeshes,
         " nesne üçgen sınırı nedeniyle istenenden kaba meshlendi; sapması nesnenin özelliklerinde yazıyor."},
        {unresolvedInstances, " blok örneği açılamadı; model eksik olabilir."},
        {syntheticSourceIds,
         " nesne/katmanın kaynak dosyada kimliği yok (eski Rhino biçimi); kimlikler dosyadaki sıradan "
         "türetildi ve "
         "dosya değişirse korunmaz."},
    };
    QStringList result;
    for (const auto& [count, text] : sentences) {
        if (count > 0) {
            // Nothing is put between the number and the text, so each text begins with its own
            // space; for example, 3 incomplete meshes gives "3" followed by that sentence.
            result.append(QString::number(count) + QString::fromUtf8(text));
        }
    }
    return result;
}

}  // namespace qv
