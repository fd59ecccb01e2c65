/*
 * Decides at start-up whether to hand this process over to the release that installedReleaseToRun
 * picks, and if so replaces the process image with that release's program through execv.
 */
#include "release_start.h"

#include <app_data/support_location.h>
#include <unistd.h>
#include <updater/installed_release.h>
#include <updater/release_version.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace quorvanel_host {

namespace {

// Set for the release this program starts; that release then runs whatever "current" names.
constexpr const char* kStartedMarker = "QUENMOOR_STARTED_AS_RELEASE";

}  // namespace

void RunInstalledReleaseInstead(int argc, char** argv) {
    // The marker is read before it is removed, so this process's children never inherit it, and a
    // release started by another returns at once.
    const bool started_as_release = std::getenv(kStartedMarker) != nullptr;
    ::unsetenv(kStartedMarker);
    if (started_as_release) return;

    const QString support = qv::supportFolderLocation();
    // Without a support folder there is no place an update could have been installed.
    if (support.isEmpty()) return;
    std::error_code ec;
    // On failure read_symlink sets ec and gives an empty path; that path is passed on all the
    // same.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string problem;
    const auto program = qv::installedReleaseToRun(support.toStdString(),
                                                   QString::fromLatin1(qv::kAppVersion), self, &problem);
    if (!program) {
        if (!problem.empty())
            std::fprintf(stderr, "quorvanel_client: staying at version %s: %s\n", qv::kAppVersion,
                         problem.c_str());
        return;
    }

    // argv[0] becomes the release's own path; the rest are the original argument pointers, and the
    // array ends with the null entry execv needs.
    std::vector<char*> arguments;
    std::string name = program->string();
    arguments.push_back(name.data());
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    ::setenv(kStartedMarker, "1", 1);
    ::execv(name.c_str(), arguments.data());
    // execv returns only on failure; errno is saved before unsetenv can change it.
    const int error = errno;
    ::unsetenv(kStartedMarker);
    std::fprintf(
        stderr,
        "quorvanel_client: staying at version %s: the installed release %s could not be started: %s\n",
        qv::kAppVersion, name.c_str(), std::strerror(error));
}

}  // namespace quorvanel_host
