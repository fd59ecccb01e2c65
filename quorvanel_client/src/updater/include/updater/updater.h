#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <QUrl>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "updater/update_info.h"

namespace qv {

// A failure of a download or an install, with one ready Turkish message for the user.
class UpdateFailure : public std::runtime_error {
public:
    explicit UpdateFailure(const std::string& message) : std::runtime_error(message) {}
};

// A package that downloaded whole with the size and digest its info names.
struct DownloadedUpdate {
    std::filesystem::path file;
    UpdateInfo info;
};

// What an updater may do besides talking to the server. Tests replace the launcher and the exit so
// that no program is started and the test process goes on.
struct UpdaterOptions {
    // The per-user data folder: the download folder "guncelleme-indirilen", the unpacked releases in
    // "releases/<version>" and the "current" link to the running one live here.
    std::filesystem::path dataFolder;
    // Limits of each request: connecting and sending, then the response head.
    std::chrono::milliseconds openLimit{20'000};
    std::chrono::milliseconds headLimit{20'000};
    // The whole body of the version file and of its signature.
    std::chrono::milliseconds checkBodyLimit{20'000};
    // The longest wait for the next piece of a download.
    std::chrono::milliseconds stallLimit{60'000};
    // The most that the files of one package may hold when unpacked.
    std::int64_t maxUnpackedBytes = std::int64_t{4} << 30;
    // Starts `program` detached with `arguments`; false when it could not be started.
    std::function<bool(const QString& program, const QStringList& arguments)> launch;
    // Ends the program with `code`.
    std::function<void(int code)> exit;
    // Takes one line for the program's log (standard error by default): why a version file that
    // arrived offers nothing (a signature that is missing or does not verify, a file that is not
    // valid), so that an administrator can find a forged or broken update server.
    std::function<void(const std::string& line)> log;
};

// Keeps the program current from a signed release server (see UpdateSettings).
//
// The server holds "/indir/surum.json" (see UpdateInfo) and beside it "/indir/surum.json.sig", the
// Base64 Ed25519 signature of the version file's exact bytes. Only a version file whose signature
// verifies with the release key is read, so the size and digest it names vouch for the package.
//
// UI thread. The updater must outlive the operations it starts.
class Updater {
public:
    Updater(QUrl versionFile, QString currentVersion, std::array<std::uint8_t, 32> releaseKey,
            UpdaterOptions options);
    virtual ~Updater() = default;

    const QUrl& versionFile() const noexcept { return versionFile_; }
    const QString& currentVersion() const noexcept { return currentVersion_; }
    const UpdaterOptions& options() const noexcept { return options_; }

    // True when `version` names a later version than the running one.
    bool isNewer(const QString& version) const { return isNewerVersion(version, currentVersion_); }

    // The newer release, or none when there is none or anything went wrong on the way (no answer,
    // a status other than 200, a time-out, a file or signature over 65,536 bytes, a signature that
    // does not verify, a version file that is not valid). A version file that arrived but offers
    // nothing for want of a good signature or a valid content gives one log line. Never throws.
    virtual QCoro::Task<std::optional<UpdateInfo>> check();

    // Downloads the package of `info` into the private download folder, hashing it as it arrives,
    // and calls `progress` with the fraction received after each stored piece. Throws UpdateFailure;
    // a file of the wrong size or digest is deleted.
    virtual QCoro::Task<DownloadedUpdate> download(UpdateInfo info, std::function<void(double)> progress);

    // Checks the file's size and digest again, unpacks it into "releases/<version>" (regular files
    // and folders only, no absolute names, no "..", no links, at most maxUnpackedBytes), points
    // "current" there, starts "current/quorvanel_client" detached without arguments and ends the
    // program with 0. Throws UpdateFailure for a package that fails a check (nothing is switched or
    // started then) and std::runtime_error when the program cannot be started.
    virtual QCoro::Task<> install(DownloadedUpdate update);

private:
    QUrl versionFile_;
    QString currentVersion_;
    std::array<std::uint8_t, 32> releaseKey_;
    UpdaterOptions options_;
};

}  // namespace qv
