/*
 * Folds texts for case-insensitive search in two ways. The Turkish fold maps "I" to "ı" and "İ" to
 * "i". The plain fold maps only "İ", so "I" lowers to "i". searchContains always tries the Turkish
 * fold, and tries the plain fold as well only for English.
 */
#include <l10n/app_locale.h>
#include <l10n/search_fold.h>

namespace qv {

QString foldForSearch(const QString& text) {
    QString folded = text;
    folded.replace(QChar(0x0130), QChar(u'i'));
    // Replaced before toLower, which would turn "I" into "i"; Turkish lowers it to dotless "ı".
    folded.replace(QChar(u'I'), QChar(0x0131));
    return folded.toLower();
}

QString foldPlainForSearch(const QString& text) {
    QString folded = text;
    // QString::toLower would give "i" and a combining dot for "İ".
    folded.replace(QChar(0x0130), QChar(u'i'));
    return folded.toLower();
}

SearchFolded SearchFolded::of(const QString& text) {
    SearchFolded folded{foldForSearch(text), {}};
    // Without an "I", both folds give the same text, so plain is left empty.
    if (text.contains(QChar(u'I'))) folded.plain = foldPlainForSearch(text);
    return folded;
}

bool searchContains(const SearchFolded& text, const SearchFolded& query, bool english) {
    if (text.turkish.contains(query.turkish)) return true;
    return english && text.plainFold().contains(query.plainFold());
}

bool searchContains(const SearchFolded& text, const SearchFolded& query) {
    return searchContains(text, query, AppLocale::instance().language() == AppLanguage::en);
}

}  // namespace qv
