/*
 * Maps AppLanguage to its stored name or native label; every value but tr yields the English one.
 */
#include <app_data/app_language.h>

namespace qv {

QString appLanguageName(AppLanguage language) {
    return language == AppLanguage::tr ? QStringLiteral("tr") : QStringLiteral("en");
}

QString appLanguageLabel(AppLanguage language) {
    return language == AppLanguage::tr ? QStringLiteral("Türkçe") : QStringLiteral("English");
}

}  // namespace qv
