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

// The translation of `text` where the control `context` (its object name, e.g. "frame-all") shows
// it: the tables' row for that control when they hold one, else tr(text). For a Turkish phrase that
// names different things on different controls.
QString trIn(const QString& context, const QString& text);

// The count form: `text` is a Turkish text in which "{n}" stands for `count` (other parts already
// filled in), e.g. trCount("{n} parça gizli", hidden). Turkish has one form, so the Turkish text is
// `text` with the number put in; English takes the form its count rows give for that number
// ("1 part hidden", "0 parts hidden", "2 parts hidden"). Use it for every text that shows a count.
QString trCount(const QString& text, qint64 count);
QString trCount(const char* utf8Text, qint64 count);

}  // namespace qv
