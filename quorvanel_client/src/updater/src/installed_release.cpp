/*
 * Decides whether the started program should hand over to the release that the "current" link
 * names. It resolves the link and accepts only a folder directly under "releases" whose name
 * parses as a version. It then requires that version to be newer than the running one, and
 * requires an executable program inside that is not the running program itself. Refusals set
 * `problem` through refuse; quiet answers leave it empty.
 */
#include "updater/installed_release.h"

#include <unistd.h>

#include <system_error>

#include "updater/release_version.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgramName = "quorvanel_client";

// Always yields none, so callers return it directly; the text is stored only when a place for it
// was given.
std::optional<fs::path> refuse(std::string* problem, std::string text) {
    if (problem) *problem = std::move(text);
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> installedReleaseToRun(const fs::path& supportFolder, const QString& runningVersion,
                                              const fs::path& runningProgram, std::string* problem) {
    // Cleared first so text from an earlier call does not survive a quiet none.
    if (problem) problem->clear();
    const fs::path current = supportFolder / "current";
    std::error_code ec;
    // symlink_status does not follow the link; a plain file or folder named "current", or an
    // error, counts as no link.
    if (!fs::is_symlink(fs::symlink_status(current, ec))) return std::nullopt;

    const fs::path release = fs::canonical(current, ec);
    if (ec) return refuse(problem, current.string() + " names no release folder");
    const fs::path releases = fs::canonical(supportFolder / "releases", ec);
    // Only a folder that the installer renamed into place under its version is a whole release;
    // its staging folders (".<version>-XXXXXX") do not read as versions.
    const QString name = QString::fromStdString(release.filename().string());
    // ec here still holds the result of canonicalizing "releases"; comparing canonical parents
    // accepts ".../releases/0.1.15" but not ".../releases/0.1.15/sub".
    if (ec || release.parent_path() != releases || !parseVersion(name) || !fs::is_directory(release, ec))
        return refuse(problem,
                      current.string() + " names " + release.string() + ", not an installed release");
    // An equal version stays quiet too, e.g. "0.1.14" against a running "0.1.14".
    if (!isNewerVersion(name, runningVersion)) return std::nullopt;

    const fs::path program = release / kProgramName;
    if (!fs::is_regular_file(program, ec) || ::access(program.c_str(), X_OK) != 0)
        return refuse(problem,
                      "the installed release " + name.toStdString() + " has no program " + program.string());
    const fs::path canonicalProgram = fs::canonical(program, ec);
    if (ec)
        return refuse(problem,
                      "the installed release " + name.toStdString() + " has no program " + program.string());
    // When the running path cannot be resolved, the comparison is skipped and the release is
    // returned.
    const fs::path running = fs::weakly_canonical(runningProgram, ec);
    if (!ec && running == canonicalProgram) return std::nullopt;
    return canonicalProgram;
}

}  // namespace qv
