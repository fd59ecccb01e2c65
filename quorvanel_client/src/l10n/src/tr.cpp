#include <l10n/app_locale.h>
#include <l10n/tr.h>

namespace qv {

QString tr(const QString& text) {
    return AppLocale::instance().translate(text);
}

QString tr(const char* utf8Text) {
    return AppLocale::instance().translate(QString::fromUtf8(utf8Text));
}

}  // namespace qv
