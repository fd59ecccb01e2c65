/*
 * Derived views of a ModelObject's fields for display and look-up.
 */
#include <model_package/model_object.h>

#include <QStringList>
#include <cmath>

namespace qv {

std::optional<QString> ModelObject::userString(const QString& key) const {
    for (const auto& [name, value] : userStrings) {
        // The first pair with the key wins when a key appears twice.
        if (name == key) {
            return value;
        }
    }
    return std::nullopt;
}

QString ModelObject::displayName() const {
    const QString base = label.isEmpty() ? QStringLiteral("(adsız)") : label;
    if (instanceName && !instanceName->isEmpty()) {
        return *instanceName + QStringLiteral(" — ") + base;
    }
    return base;
}

std::optional<QString> ModelObject::dimensionsLabel() const {
    std::vector<double> values;
    // The extent is preferred over the size when both are present.
    if (extentMm) {
        values = *extentMm;
    } else if (sizeMm) {
        values.assign(sizeMm->begin(), sizeMm->end());
    } else {
        return std::nullopt;
    }
    QStringList parts;
    for (double value : values) {
        // Values under 20 keep one decimal when not whole, and others are rounded: 12.5, 300.4 and
        // 8 give "12.5 × 300 × 8 mm".
        const bool fractional = value < 20.0 && value != std::floor(value);
        parts.append(QString::number(value, 'f', fractional ? 1 : 0));
    }
    return parts.join(QStringLiteral(" × ")) + QStringLiteral(" mm");
}

}  // namespace qv
