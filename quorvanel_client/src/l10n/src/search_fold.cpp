#include <l10n/search_fold.h>

namespace qv {

QString foldForSearch(const QString& text) {
    QString folded = text;
    folded.replace(QChar(0x0130), QChar(u'i'));
    folded.replace(QChar(u'I'), QChar(0x0131));
    return folded.toLower();
}

}  // namespace qv
