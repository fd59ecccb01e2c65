#pragma once

#include <QByteArray>
#include <QString>

namespace qv {

// Replaces the file at `path` with `content` so that a crash never leaves a half-written file:
// the content goes to `path` + ".yeni" first, which is then renamed over the old file. The folder
// is created with its parents when missing. Returns false on any file-system failure (the old file
// then stays as it was and no ".yeni" file is left behind). Any thread; not for concurrent writers
// of one path.
bool writeFileReplacing(const QString& path, const QByteArray& content);

}  // namespace qv
