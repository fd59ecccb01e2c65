#pragma once

#include <QString>
#include <optional>

namespace qv::detail {

// One of the app's child programs: the file named by the environment variable when a file exists
// there, else `besideProgram` (a path relative to the program's folder, `programFolder` or, when that is
// empty, the folder of the running program) when a file exists there, else none. Checked anew on
// every call. The path is absolute (a relative environment value is taken from the working folder), so
// the program that runs is the file that was checked.
std::optional<QString> findChildProgram(const char* environmentVariable, const QString& besideProgram,
                                        const QString& programFolder);

}  // namespace qv::detail
