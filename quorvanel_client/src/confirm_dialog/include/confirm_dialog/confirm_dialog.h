#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

class QWidget;

namespace qv {

// One question put to the user: the heading (also the window title), the sentence under it, the
// text of the answer button and the keys (object names) of the dialog and its two buttons.
struct Confirmation {
    QString title;
    QString text;
    QString yesText;
    QString yesKey;
    QString noKey;
    QString dialogKey;
};

// Asks `question` in a modal dialog over `parent`: the heading, the sentence, then "Vazgeç" and the
// answer button, filled, in that order. True only when the answer button was pressed; closing the
// dialog, "Vazgeç", Escape or the parent going away give false. The dialog deletes itself when it
// closes, and the answer arrives from the event loop after that. UI thread.
QCoro::Task<bool> askConfirmation(QWidget* parent, Confirmation question);

}  // namespace qv
