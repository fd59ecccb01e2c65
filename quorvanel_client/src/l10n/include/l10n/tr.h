#pragma once

#include <QString>

namespace qv {

// Translates a user-visible text written in Turkish into the current UI language of AppLocale.
// In Turkish (and for an empty text) the text comes back unchanged; in English it is looked up in
// the built-in tables: exact phrases first, then the ordered templates with "{}" placeholders (whose
// groups are translated in turn), then the pieces between line breaks or " · ". A text nothing
// matches is returned unchanged. Results are memoised until the language changes. Never throws.
// Call it when a text is shown, not when it is stored, so that a language switch reaches it.
// Thread: meant for the UI thread; the look-up itself is guarded, so a call from another thread is
// safe but sees the language of that moment.
QString tr(const QString& text);

// The same for a UTF-8 literal.
QString tr(const char* utf8Text);

}  // namespace qv
