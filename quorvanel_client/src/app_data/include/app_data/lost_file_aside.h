#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace qv {

// A model's own files (measurements, views, names, notes, …) are rewritten whole from what their
// readers took from them. A file read with anything lost (unreadable, malformed, of another or newer
// format, records the reader refused) would lose that part for good at its first rewrite. So such a
// reader marks the file here, and the first replacement or removal of it copies the file's bytes aside
// first, to "<name>.eski", or the first free of "<name>.eski2", "<name>.eski3", …; each copy is
// announced once through LostFileNotices.
//
// A mark belongs to the file as it was read (its inode, size and modification time): a file replaced
// since by anything else is not copied. Any thread; the marks are shared by the whole process.

// Marks `path` as read with something lost. Missing files and other than regular files are not marked
// (there is nothing to copy).
void markReadWithLoss(const QString& path);

// Before replacing or removing `path`: when it is marked and still the file that was read, copies it
// aside. The mark is cleared either way. False only when a copy was needed and could not be made: the
// caller must then leave the file as it is.
bool keepLostFileAside(const QString& path);

// writeFileReplacing(path, content) after keepLostFileAside(path); false when either fails.
bool replaceKeepingLost(const QString& path, const QByteArray& content);

// Removes `path` (a link itself, never its target) after keepLostFileAside(path). True when the file is
// gone afterwards.
bool removeKeepingLost(const QString& path);

// Copies the file at `path` to the first free name of "<path>.eski", "<path>.eski2", … (up to
// "<path>.eski100"), flushed to disk; the path of the copy, or none when nothing could be copied.
std::optional<QString> copyFileAside(const QString& path);

// Tells the program's front end which files were set aside. The signal is emitted on the thread that
// made the copy; connections with a receiver on another thread are queued.
class LostFileNotices : public QObject {
    Q_OBJECT
public:
    static LostFileNotices& instance();

signals:
    // `path` was read with something lost and copied to `aside` before it was first replaced.
    void setAside(const QString& path, const QString& aside);

private:
    LostFileNotices() = default;
};

}  // namespace qv
