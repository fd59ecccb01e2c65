/*
 * Gives clash tests a shared default, a default check and the clash program's options built from
 * layer lists and millimetre values.
 */
#include "model_import/clash_test_spec.h"

#include <clash_report/number_text.h>

namespace qv {

const ClashTestSpec& ClashTestSpec::defaultSpec() {
    static const ClashTestSpec spec;
    return spec;
}

bool ClashTestSpec::isDefault() const {
    return layersA.isEmpty() && layersB.isEmpty() && clearanceMm == 0.0 && contactMm == 1.0;
}

QStringList ClashTestSpec::_arguments() const {
    QStringList arguments;
    // One flag per path: two side-A layers give "--a", p1, "--a", p2; an empty side adds nothing.
    for (const QString& path : layersA) arguments << QStringLiteral("--a") << path;
    for (const QString& path : layersB) arguments << QStringLiteral("--b") << path;
    arguments << QStringLiteral("--clearance-mm") << roundTripNumberText(clearanceMm);
    arguments << QStringLiteral("--contact-mm") << roundTripNumberText(contactMm);
    return arguments;
}

}  // namespace qv
