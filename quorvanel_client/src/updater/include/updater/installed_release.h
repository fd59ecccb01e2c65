#pragma once

// The release the updater installed, as the program the user starts finds it.
//
// The updater unpacks a release whole into "releases/<version>" of the app's support folder and
// points the link "current" there (see Updater::install). A program started the usual way looks at
// "current" first and runs that release's program in its own place when it is newer than itself,
// so an installed update is what starts from then on. Qt Core only; any thread.

#include <QString>
#include <filesystem>
#include <optional>
#include <string>

namespace qv {

// The program of the release "current" names in `supportFolder`, when it is to run in place of the
// program running `runningVersion` from `runningProgram`:
// - none, with `problem` left empty, when there is no "current" link, when it names a release that
//   is not newer than `runningVersion`, or when its program is `runningProgram` itself;
// - none, with `problem` set to one English line, when "current" names something that is not a whole
//   installed release ("releases/<version>" in the support folder) or a release whose program
//   ("quorvanel_client") is missing or not executable;
// - otherwise the release's program (its canonical path).
std::optional<std::filesystem::path> installedReleaseToRun(const std::filesystem::path& supportFolder,
                                                           const QString& runningVersion,
                                                           const std::filesystem::path& runningProgram,
                                                           std::string* problem = nullptr);

}  // namespace qv
