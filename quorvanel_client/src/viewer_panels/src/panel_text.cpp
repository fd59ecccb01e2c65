/*
 * Formats values for panel texts: a millimetre size as metres on each axis, a duration as minutes
 * and seconds, and a layer list as a fixed word, the single name, or a count.
 */
#include "viewer_panels/panel_text.h"

#include <measure/mm_text.h>

namespace qv {

QString metresText(const std::array<double, 3>& sizeMm) {
    QStringList parts;
    // Each axis is divided by 1000 and passed to fixedText with 1.
    for (double mm : sizeMm) parts << fixedText(mm / 1000.0, 1);
    return parts.join(QStringLiteral(" × ")) + QStringLiteral(" m");
}

QString elapsedText(std::chrono::milliseconds elapsed) {
    const long long seconds =
        std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
    // For example, 125000 ms is 125 s, shown as 2:05. Negative durations are clamped to 0:00.
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString layerListText(const QStringList& layers) {
    if (layers.isEmpty()) return QStringLiteral("tamamı");
    if (layers.size() == 1) return layers.front();
    return QStringLiteral("%1 katman").arg(layers.size());
}

}  // namespace qv
