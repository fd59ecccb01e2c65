/*
 * Gives the app's folder under the platform's generic data location, or an empty string when Qt
 * reports none.
 */
#include "app_data/support_location.h"

#include <QStandardPaths>

namespace qv {

QString supportFolderLocation() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) return QString();
    return base + QStringLiteral("/Quenmoor/Quenmoor");
}

}  // namespace qv
