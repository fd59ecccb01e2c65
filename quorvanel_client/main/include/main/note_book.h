#pragma once

#include <QObject>
#include <QString>

namespace qv {

// A user's notes permission.
enum class NoteLevel { none, read, write, lead };

// The notes of one open model. Observable: emits changed() after each change. The shared notes
// with their sync are not built yet; the viewer opens no book until they are. UI thread.
class NoteBook : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual NoteLevel level() const = 0;
    // Notes new to the user (a badge shows it when above 0).
    virtual int unseen() const = 0;
    // Stops syncing and its timer.
    virtual void dispose() = 0;

signals:
    void changed();
};

}  // namespace qv
