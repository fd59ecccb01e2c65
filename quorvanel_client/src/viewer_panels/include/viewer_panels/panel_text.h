#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <chrono>

namespace qv {

// Texts of the side panel and the import card that are built from numbers (not translated: the
// callers pass them inside translated templates).

// Three sizes in millimetres as metres with exactly one decimal (halfway values away from zero),
// joined by " × " and followed by " m": 120500, 20300, 31000 give "120.5 × 20.3 × 31.0 m".
QString metresText(const std::array<double, 3>& sizeMm);

// A running time as whole minutes, ":" and the seconds within the minute in two digits; minutes
// are not carried into hours (75 s give "1:15", 3725 s "62:05"). A negative time counts as 0.
QString elapsedText(std::chrono::milliseconds elapsed);

// Layer names of one side of a clash test: "tamamı" for none, the name itself for one, "{} katman"
// with the count for more (Turkish, translate when shown).
QString layerListText(const QStringList& layers);

}  // namespace qv
