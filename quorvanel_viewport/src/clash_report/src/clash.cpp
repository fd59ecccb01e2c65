/*
 * Geometric and text helpers for single clashes and report summaries; both are pure functions of
 * their fields.
 */
#include <clash_report/clash.h>

#include <utility>

namespace qv {

Vec3 Clash::centerMm() const {
    return {(pointFirstMm[0] + pointSecondMm[0]) / 2.0, (pointFirstMm[1] + pointSecondMm[1]) / 2.0,
            (pointFirstMm[2] + pointSecondMm[2]) / 2.0};
}

QStringList ClashSummary::warnings() const {
    const std::pair<qint64, const char*> sentences[] = {
        {objectsWithoutMesh, " nesne meshi olmadığı için çakışma analizine girmedi."},
        {approximateObjects, " SubD nesnesi yalnızca kaba ağı olduğu için analize girmedi."},
        {incompleteObjects, " nesnenin meshi eksik; eksik yüzlerdeki çakışmalar görülmez."},
        {hiddenObjects, " gizli nesne analize girmedi."},
    };
    QStringList result;
    for (const auto& [count, text] : sentences) {
        // Counters at 0 are left out; for example, 3 objects without mesh and 2 hidden objects
        // give two sentences, starting "3 nesne…" and then "2 gizli…".
        if (count > 0) result.append(QString::number(count) + QString::fromUtf8(text));
    }
    return result;
}

}  // namespace qv
