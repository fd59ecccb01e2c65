#pragma once

// SEAM: the app's one search folding, qv::foldForSearch in l10n/search_fold.h, is being added by
// another change. Until it is on this branch the layer picker folds through this stand-in with the
// same rule; replace the include and the call with the shared function then, and delete this file.
#include <QString>

namespace qv::detail {

inline QString foldLayerSearchText(const QString& text) {
    QString out = text;
    out.replace(QChar(0x0130), QLatin1Char('i'));  // İ -> i
    out.replace(QLatin1Char('I'), QChar(0x0131));  // I -> ı
    return out.toLower();
}

}  // namespace qv::detail
