/*
 * Thin wrappers over the process-wide AppLocale. trCount fills "{n}" before the look-up, so the
 * count rows match real digits: "{n} parça gizli" with 3 is looked up as "3 parça gizli".
 */
#include <l10n/app_locale.h>
#include <l10n/tr.h>

namespace qv {

QString tr(const QString& text) {
    return AppLocale::instance().translate(text);
}

QString tr(const char* utf8Text) {
    return AppLocale::instance().translate(QString::fromUtf8(utf8Text));
}

QString trIn(const QString& context, const QString& text) {
    return AppLocale::instance().translateIn(context, text);
}

QString trCount(const QString& text, qint64 count) {
    QString filled = text;
    filled.replace(QStringLiteral("{n}"), QString::number(count));
    return tr(filled);
}

QString trCount(const char* utf8Text, qint64 count) {
    return trCount(QString::fromUtf8(utf8Text), count);
}

}  // namespace qv
