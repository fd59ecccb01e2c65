#pragma once

#include <QByteArray>
#include <QString>

namespace qv {

// Replaces the file at `path` with `content` so that neither a crash nor a power loss leaves a
// half-written or empty file: the content goes to a new temporary file in the same folder (a unique
// name ending in ".yeni", created exclusively, so two writers never share it and nothing planted
// under such a name is followed), which is flushed to disk and then renamed over `path`; the folder
// is flushed after the rename. The folder must exist: it is never created here, so a write into a
// removed model folder fails and leaves nothing behind.
//
// Returns false on any file-system failure; the old file then stays as it was and the temporary file
// is removed. A crash before the rename leaves the old file intact (and possibly the temporary file).
// A new file gets the usual permissions (0666 less the umask); a replaced file keeps its read, write
// and execute bits.
// Any thread; concurrent writers of one path each replace the file whole, the last rename wins.
bool writeFileReplacing(const QString& path, const QByteArray& content);

namespace detail {
// Tests only: called with the temporary file's path after it is written and flushed, just before
// the rename. Null (the default) for none. Not thread-safe; set it before writing.
using BeforeReplaceHook = void (*)(const QString& temporaryPath);
void setBeforeReplaceHookForTests(BeforeReplaceHook hook);
}  // namespace detail

}  // namespace qv
