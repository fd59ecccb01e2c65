#pragma once

#include <QString>
#include <array>

namespace qv {

// The two user-interface languages, in menu order. The member's name ("tr", "en") is what the
// settings file stores.
enum class AppLanguage { tr, en };

inline constexpr std::array<AppLanguage, 2> kAppLanguages = {AppLanguage::tr, AppLanguage::en};

// "tr" or "en": the stored name of the language.
QString appLanguageName(AppLanguage language);

// "Türkçe" or "English": the language's own name, shown in the language menu untranslated.
QString appLanguageLabel(AppLanguage language);

}  // namespace qv
