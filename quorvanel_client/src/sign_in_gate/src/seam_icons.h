#pragma once

#include <QIcon>

class QColor;

namespace qv::detail {

// SEAM: stand-ins for the app's icon helper (icons by Material name from the icon font), which is
// not in the tree yet. Each draws a plain glyph in `colour`; replace the calls with the helper's
// ("visibility", "visibility_off", "account_circle", "business", "person", "lock") when it lands,
// and delete this file.
QIcon seamEyeIcon(const QColor& colour, bool crossed);
enum class SeamFieldIcon { building, person, lock };
QIcon seamFieldIcon(const QColor& colour, SeamFieldIcon kind);
QIcon seamAccountIcon(const QColor& colour);

}  // namespace qv::detail
