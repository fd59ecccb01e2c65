#pragma once

#include <QString>

namespace qv {

// Where the app's support folder lies (account, settings, model library, installed releases): Qt's
// application-data location for the organisation and application "Quenmoor", spelled out so that a
// host or test with other application names, or a program that has no QCoreApplication yet, finds
// the same folder. Empty when the system names no data location. The folder is not created.
QString supportFolderLocation();

}  // namespace qv
