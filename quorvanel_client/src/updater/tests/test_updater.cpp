// The updater against the update test server on loopback: the signed check, the download with its
// limits and checks, and the install of packages, good and hostile, with a recording launcher.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <update_test_server/update_test_server.h>
#include <updater/update_settings.h>
#include <updater/updater.h>

#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <set>

#include "qt_test_application.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::PackageEntry;
using test::ScriptedReply;

const std::string kPackagePath = "/indir/quenmoor.tar.gz";

QByteArray goodPackage() {
    // Packed from inside the release folder: its first entry is the folder itself, "./".
    return test::makePackage({PackageEntry::folder("./"), PackageEntry::folder("lib"),
                              PackageEntry::file("quorvanel_client", "#!/bin/sh\n", 0755),
                              PackageEntry::file("lib/libx.so", std::string(3000, 'x')),
                              PackageEntry::file("./data/app.so", "app")});
}

// Each test gets a fresh test server and temporary folder. The updater's launch, exit and log
// hooks only record into the vectors below, so an install never starts a program or ends the test
// process.
class UpdaterTest : public ::testing::Test {
protected:
    // Builds a new Updater on every call from the server's current address and public key, running
    // as version 0.1.14. Tests that need check, download and install to share one updater keep the
    // returned pointer.
    std::unique_ptr<Updater> makeUpdater() {
        const auto settings = UpdateSettings::fromValues(server.baseAddress().toString().toStdString(),
                                                         server.publicKeyBase64());
        UpdaterOptions options;
        options.dataFolder = dataFolder();
        // Connection, header and check-body waits get 2 s, and a pause mid-transfer gets 300 ms.
        // So a 50 ms pause passes, and a 3000 ms pause fails as a timeout.
        options.openLimit = options.headLimit = options.checkBodyLimit = std::chrono::milliseconds(2000);
        options.stallLimit = std::chrono::milliseconds(300);
        // Read when the updater is built, so a test that lowers maxUnpacked before calling
        // installFailure gets the lower cap.
        options.maxUnpackedBytes = maxUnpacked;
        // launchWorks is read at each launch, so setting it false between installs makes only the
        // later launch fail.
        options.launch = [this](const QString& program, const QStringList& arguments) {
            launched.push_back({program, arguments});
            return launchWorks;
        };
        options.exit = [this](int code) { exits.push_back(code); };
        options.log = [this](const std::string& line) { logged.push_back(line); };
        return std::make_unique<Updater>(settings->versionFile(), QStringLiteral("0.1.14"),
                                         settings->releaseKey, options);
    }
    // The folder is not created here. everything() lists paths relative to its parent, so they
    // begin with "Quenmoor/".
    fs::path dataFolder() const { return fs::path(data.path().toStdString()) / "Quenmoor"; }

    // A new updater for every check, so nothing from an earlier check carries over.
    std::optional<UpdateInfo> check() { return test::runTask(makeUpdater()->check()); }

    // Only UpdateFailure is turned into text; any other exception leaves the helper and fails the
    // test.
    std::string downloadFailure(const UpdateInfo& info) {
        try {
            test::runTask(makeUpdater()->download(info, {}));
        } catch (const UpdateFailure& failure) {
            return failure.what();
        }
        return "no failure";
    }

    // Publishes `package` as 0.1.15, downloads and installs it; the install's failure text, or "".
    std::string installFailure(const QByteArray& package) {
        server.publish("0.1.15", package);
        auto updater = makeUpdater();
        const auto info = test::runTask(updater->check());
        // Kept apart from install failures, so a hostile-package case fails loudly if the check
        // refused the release instead.
        if (!info) return "nothing offered";
        try {
            const DownloadedUpdate file = test::runTask(updater->download(*info, {}));
            test::runTask(updater->install(file));
        } catch (const UpdateFailure& failure) {
            return failure.what();
        }
        return "";
    }

    // Every path under the data folder's parent, relative to it.
    std::set<std::string> everything() const {
        // The iterator does not follow directory symlinks by default, so a link pointing outside
        // is listed but not walked into.
        std::set<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(data.path().toStdString()))
            paths.insert(fs::relative(entry.path(), data.path().toStdString()).string());
        return paths;
    }

    test::UpdateTestServer server;
    QTemporaryDir data;
    // 1 << 20 = 1,048,576 bytes, far above the 3000-byte library in goodPackage.
    std::int64_t maxUnpacked = 1 << 20;
    bool launchWorks = true;
    std::vector<std::pair<QString, QStringList>> launched;
    std::vector<int> exits;
    std::vector<std::string> logged;
};

TEST_F(UpdaterTest, CheckOffersASignedNewerRelease) {
    server.publish("0.1.15", goodPackage(), "Yenilikler");
    const auto info = check();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->version, QStringLiteral("0.1.15"));
    EXPECT_EQ(info->notes, QStringLiteral("Yenilikler"));
    // kPackagePath starts with "/", so resolving it replaces the base address's path and keeps its
    // scheme, host and port.
    EXPECT_EQ(info->file, server.baseAddress().resolved(QUrl(QString::fromStdString(kPackagePath))));
}

// Each case spoils one part of the signed offer; the check must return nothing and write either
// exactly one log line naming the version-file address, or no line at all.
TEST_F(UpdaterTest, CheckOffersNothingWithoutAValidSignatureOrANewerVersion) {
    const QByteArray text = server.publish("0.1.15", goodPackage());
    QByteArray changed = text;
    // indexOf finds the first "0.1.15"; +5 is its last digit, so the file now says 0.1.16 while
    // the signature still covers the published text.
    changed[changed.indexOf("0.1.15") + 5] = '6';  // 0.1.16, signature of 0.1.15
    struct Case {
        const char* name;
        std::function<void()> arrange;
        // The one log line's telling part; none when the check stays silent.
        const char* logged;
    };
    const Case cases[] = {
        {"signature missing",
         [&] {
             ScriptedReply missing;
             missing.status = 404;
             missing.body = "";
             server.http().script("/indir/surum.json.sig", missing);
         },
         "no signature could be read for "},
        {"signed by another key", [&] { server.setSignature(server.signWithForeignKey(text)); },
         " does not verify with the release key"},
        {"one byte changed",
         [&] {
             server.setFile("/indir/surum.json", changed);
             server.setSignature(server.sign(text));
         },
         " does not verify with the release key"},
        {"signature not Base64", [&] { server.setSignature("bu bir imza değil"); },
         " does not verify with the release key"},
        {"signed but not a version file", [&] { server.setVersionFile(R"({"version": "0.1.15"})"); },
         " is signed but not a valid version file"},
        {"same version", [&] { server.publish("0.1.14.0", goodPackage()); }, nullptr},
        {"version file 404",
         [&] {
             ScriptedReply missing;
             missing.status = 404;
             missing.body = "{}";
             server.http().script("/indir/surum.json", missing);
         },
         nullptr},
        {"version file cut off",
         [&] {
             ScriptedReply dropped;
             dropped.closeAbruptly = true;
             // Qt sends a GET again once when the connection drops before an answer.
             for (int i = 0; i < 3; ++i) server.http().script("/indir/surum.json", dropped);
         },
         nullptr},
    };
    // The expected address is "indir/surum.json" resolved against the base address; each logged
    // line must contain it.
    const std::string address =
        server.baseAddress().resolved(QUrl("indir/surum.json")).toString().toStdString();
    for (const Case& c : cases) {
        // Republishing at the start of each case undoes the previous case's changes before arrange
        // applies this one.
        server.publish("0.1.15", goodPackage());
        c.arrange();
        // Cleared after arrange and before the check, so only lines from this check are counted.
        logged.clear();
        EXPECT_FALSE(check()) << c.name;
        if (c.logged == nullptr) {
            EXPECT_TRUE(logged.empty()) << c.name << ": " << (logged.empty() ? "" : logged.front());
            continue;
        }
        ASSERT_EQ(logged.size(), 1u) << c.name;
        EXPECT_NE(logged.front().find(c.logged), std::string::npos) << c.name << ": " << logged.front();
        EXPECT_NE(logged.front().find(address), std::string::npos) << c.name << ": " << logged.front();
    }
    // After every refusal, a normally served release must be offered again and must log nothing.
    server.publish("0.1.15", goodPackage());
    logged.clear();
    EXPECT_TRUE(check()) << "the server is served again";
    EXPECT_TRUE(logged.empty()) << "an offer logs nothing";
}

TEST_F(UpdaterTest, AVersionFileOrSignatureOverTheCapOffersNothing) {
    // Valid, correctly signed JSON padded with blanks: only the size keeps it from being offered.
    const QByteArray text = server.publish("0.1.15", goodPackage());
    // Both sizes are totals: under is 65,000 bytes, over is 70,000. The check accepts the first
    // and refuses the second, so the cap lies between them.
    const QByteArray under = text + QByteArray(65'000 - text.size(), ' ');
    const QByteArray over = text + QByteArray(70'000 - text.size(), ' ');
    server.setVersionFile(under);
    EXPECT_TRUE(check());
    server.setVersionFile(over);
    ScriptedReply paced;  // 16,384 bytes, then the rest
    paced.body = over.toStdString();
    paced.signing = ScriptedReply::Signing::Missing;
    // The body arrives as 16,384 bytes, then the rest after 50 ms, well inside the 300 ms stall
    // limit. The refusal must therefore come from size, not timing.
    paced.bytesBeforeStall = 16'384;
    paced.delayBeforeRest = std::chrono::milliseconds(50);
    server.http().script("/indir/surum.json", paced);
    EXPECT_FALSE(check());
    server.setVersionFile(text);
    // A correct signature followed by 70,000 newlines tests the same cap on the signature file.
    server.setSignature(server.sign(text) + QByteArray(70'000, '\n'));
    EXPECT_FALSE(check());
}

TEST_F(UpdaterTest, CheckOffersNothingWhenTheServerIsSilentOrAbsent) {
    server.publish("0.1.15", goodPackage());
    ScriptedReply slow;
    // The server never answers, so the check must give up within the 2 s limits and offer nothing.
    slow.neverAnswer = true;
    server.http().script("/indir/surum.json", slow);
    EXPECT_FALSE(check());

    UpdaterOptions options;
    options.dataFolder = dataFolder();
    // Built directly, without makeUpdater's hooks, against a loopback address on port 1. The check
    // must return nothing rather than throw.
    auto updater =
        std::make_unique<Updater>(QUrl(QStringLiteral("http://127.0.0.1:1/indir/surum.json")),
                                  QStringLiteral("0.1.14"), std::array<std::uint8_t, 32>{}, options);
    EXPECT_FALSE(test::runTask(updater->check()));
}

TEST_F(UpdaterTest, DownloadStoresTheCheckedPackagePrivatelyUnderTheTrimmedVersion) {
    const QByteArray package = goodPackage();
    server.publish("0.1.15", package);
    auto info = check();
    ASSERT_TRUE(info);
    // Blanks around the version must be trimmed before it forms the stored file name
    // "Quenmoor-0.1.15.tar.gz".
    info->version = QStringLiteral(" 0.1.15\n");
    std::vector<double> fractions;
    const DownloadedUpdate file =
        test::runTask(makeUpdater()->download(*info, [&](double f) { fractions.push_back(f); }));
    EXPECT_EQ(file.file, dataFolder() / "guncelleme-indirilen" / "Quenmoor-0.1.15.tar.gz");
    QFile stored(QString::fromStdString(file.file.string()));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), package);
    ASSERT_FALSE(fractions.empty());
    // Progress fractions must never go down and must end at exactly 1.0.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    struct stat folder {};
    ASSERT_EQ(::stat(file.file.parent_path().c_str(), &folder), 0);
    // The download folder must be private to its owner: mode 0700, with no group or other bits.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST_F(UpdaterTest, FilesLabelledGzipArriveAsStoredAndPassTheirChecks) {
    const QByteArray package = goodPackage();
    server.publish("0.1.15", package);
    // Responses are labelled gzip but the body is the package as is. Equal stored bytes show the
    // updater asked for and kept the bytes undecoded.
    server.setContentEncoding("gzip");
    auto updater = makeUpdater();
    const auto info = test::runTask(updater->check());
    ASSERT_TRUE(info);
    const DownloadedUpdate file = test::runTask(updater->download(*info, {}));
    QFile stored(QString::fromStdString(file.file.string()));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), package);
    // The version file, its signature and the package were each asked for as stored.
    std::set<std::string> asked;
    for (const test::ReceivedRequest& request : server.http().requests()) {
        asked.insert(request.path.toStdString());
        const auto encoding = request.headers.find("accept-encoding");
        ASSERT_NE(encoding, request.headers.end()) << request.path.toStdString();
        EXPECT_EQ(encoding->second, QByteArray("identity")) << request.path.toStdString();
    }
    // Exactly three paths are requested, each once or more: the version file, its signature and
    // the package.
    EXPECT_EQ(asked, (std::set<std::string>{"/indir/surum.json", "/indir/surum.json.sig", kPackagePath}));
}

TEST_F(UpdaterTest, DownloadFailuresSayWhyAndLeaveNoBadFile) {
    const QByteArray package = goodPackage();
    server.publish("0.1.15", package);
    const auto info = check();
    ASSERT_TRUE(info);
    QByteArray flipped = package;
    // Flips the lowest bit of the middle byte, keeping the size, so only the digest check can
    // catch it.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 1);
    const std::string corrupt = "İnen güncelleme dosyası bozuk; yeniden deneyin.";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string message;
    };
    const Case cases[] = {
        {"not found",
         [&] {
             ScriptedReply missing;
             missing.status = 404;
             missing.body = "yok";
             server.http().script(kPackagePath, missing);
         },
         "Güncelleme indirilemedi (sunucu 404)."},
        {"more than the size", [&] { server.setFile(kPackagePath, package + QByteArray(100'000, 'x')); },
         corrupt},
        {"endless",
         [&] {
             ScriptedReply endless;
             // Ten million filler bytes: the size limit, not the server, must end this download.
             endless.streamFillerBytes = 10'000'000;
             server.http().script(kPackagePath, endless);
         },
         corrupt},
        {"wrong digest", [&] { server.setFile(kPackagePath, flipped); }, corrupt},
        {"stalls",
         [&] {
             ScriptedReply stall;
             stall.body = package.toStdString();
             stall.signing = ScriptedReply::Signing::Missing;
             stall.bytesBeforeStall = 100;
             // 100 bytes, then a 3000 ms pause, far past the 300 ms stall limit, so the text must
             // be the timeout message.
             stall.delayBeforeRest = std::chrono::milliseconds(3000);
             server.http().script(kPackagePath, stall);
         },
         "Güncelleme indirilemedi: zaman aşımı"},
        {"connection dropped",
         [&] {
             ScriptedReply dropped;
             dropped.closeAbruptly = true;
             // Qt sends a GET again once when the connection drops before an answer.
             for (int i = 0; i < 3; ++i) server.http().script(kPackagePath, dropped);
         },
         "Güncelleme indirilemedi: sunucuya ulaşılamadı"},
    };
    // Where download stores 0.1.15 (see the earlier test). Only the corruption cases check that
    // nothing is left there.
    const fs::path file = dataFolder() / "guncelleme-indirilen" / "Quenmoor-0.1.15.tar.gz";
    for (const Case& c : cases) {
        // Restores the good package first, so each case starts from a working server.
        server.setFile(kPackagePath, package);
        c.arrange();
        EXPECT_EQ(downloadFailure(*info), c.message) << c.name;
        if (c.message == corrupt) {
            EXPECT_FALSE(fs::exists(file)) << c.name;
        }
    }
}

TEST_F(UpdaterTest, InstallUnpacksSwitchesStartsTheNewProgramAndEnds) {
    ASSERT_EQ(installFailure(goodPackage()), "");
    const fs::path release = dataFolder() / "releases" / "0.1.15";
    // "current" must be a relative link to releases/0.1.15, so the data folder can move without
    // breaking it.
    EXPECT_EQ(fs::read_symlink(dataFolder() / "current"), fs::path("releases/0.1.15"));
    EXPECT_TRUE(fs::is_regular_file(release / "quorvanel_client"));
    EXPECT_EQ(fs::file_size(release / "lib" / "libx.so"), 3000u);
    EXPECT_TRUE(fs::is_regular_file(release / "data" / "app.so"));
    EXPECT_NE(fs::status(release / "quorvanel_client").permissions() & fs::perms::owner_exec,
              fs::perms::none);
    ASSERT_EQ(launched.size(), 1u);
    // The new program is launched through the "current" link, with no arguments, and exit(0)
    // follows exactly once.
    EXPECT_EQ(launched[0].first,
              QString::fromStdString((dataFolder() / "current" / "quorvanel_client").string()));
    EXPECT_TRUE(launched[0].second.isEmpty());
    EXPECT_EQ(exits, std::vector<int>{0});
}

// The second release goes through the same updater. The old release folder stays, and the
// temporary link "current.yeni" must not remain after the switch.
TEST_F(UpdaterTest, ASecondReleaseReplacesTheLinkAtomically) {
    ASSERT_EQ(installFailure(goodPackage()), "");
    auto updater = makeUpdater();
    server.publish("0.1.16", goodPackage());
    const auto info = test::runTask(updater->check());
    ASSERT_TRUE(info);
    test::runTask(updater->install(test::runTask(updater->download(*info, {}))));
    EXPECT_EQ(fs::read_symlink(dataFolder() / "current"), fs::path("releases/0.1.16"));
    EXPECT_TRUE(fs::exists(dataFolder() / "releases" / "0.1.15" / "quorvanel_client"));
    EXPECT_FALSE(fs::exists(dataFolder() / "current.yeni"));
}

TEST_F(UpdaterTest, HostilePackagesAreRefusedWithNothingWrittenOutside) {
    // The target of every escape attempt. It lies beside the data folder, so any write outside it
    // would create this path.
    const std::string outside = data.filePath(QStringLiteral("disarida")).toStdString();
    const PackageEntry program = PackageEntry::file("quorvanel_client", "x", 0755);
    using Kind = PackageEntry::Kind;
    struct Case {
        const char* name;
        std::vector<PackageEntry> entries;
    };
    const Case cases[] = {
        {"parent folder", {program, PackageEntry::file("../disarida", "kötü")}},
        {"parent folder inside", {program, PackageEntry::file("lib/../../../disarida", "kötü")}},
        {"absolute name", {program, PackageEntry::file(outside, "kötü")}},
        {"symbolic link", {PackageEntry::link(Kind::Symlink, "quorvanel_client", outside)}},
        {"link then file",
         {program, PackageEntry::link(Kind::Symlink, "lib", "../.."),
          PackageEntry::file("lib/disarida", "k")}},
        {"hard link", {program, PackageEntry::link(Kind::Hardlink, "lib", "quorvanel_client")}},
        {"device-like entry", {program, PackageEntry::fifo("fifo")}},
        {"too large", {program, PackageEntry::file("big", std::string(2000, 'b'))}},
        {"no program", {PackageEntry::file("other", "x", 0755)}},
        {"file named like the folder itself", {program, PackageEntry::file("./", "x")}},
        {"empty name", {program, PackageEntry::file("", "x")}},
    };
    // A cap of 1000 bytes: the 1-byte program fits, and the 2000-byte "big" file must trip the
    // limit.
    maxUnpacked = 1000;
    // Taken before any install. The final comparison drops the folders an install may legitimately
    // create, so any other new path fails the test.
    const std::set<std::string> before = everything();
    for (const Case& c : cases) {
        // Every hostile case, whatever its kind, must give the same package-invalid message.
        EXPECT_EQ(installFailure(test::makePackage(c.entries)), "Güncelleme paketi geçersiz; kurulmadı.")
            << c.name;
        EXPECT_FALSE(fs::exists(outside)) << c.name;
        // symlink_status is used so that even a dangling "current" link would be seen.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dataFolder() / "current"))) << c.name;
        // The releases folder must be left empty, so a refused package keeps no partial unpack.
        EXPECT_TRUE(fs::is_empty(dataFolder() / "releases")) << c.name;
    }
    std::set<std::string> after = everything();
    after.erase("Quenmoor/releases");
    after.erase("Quenmoor/guncelleme-indirilen");
    after.erase("Quenmoor/guncelleme-indirilen/Quenmoor-0.1.15.tar.gz");
    after.erase("Quenmoor");
    EXPECT_EQ(after, before);
    // No refused package may start a program or end the process.
    EXPECT_TRUE(launched.empty());
    EXPECT_TRUE(exits.empty());
}

TEST_F(UpdaterTest, InstallChecksTheFileAgainAndReportsAProgramThatDoesNotStart) {
    server.publish("0.1.15", goodPackage());
    auto updater = makeUpdater();
    const auto info = test::runTask(updater->check());
    ASSERT_TRUE(info);
    const DownloadedUpdate file = test::runTask(updater->download(*info, {}));
    {
        // Overwrites the byte at offset 10 of the stored file in place; the size stays the same.
        std::fstream tamper(file.file, std::ios::in | std::ios::out | std::ios::binary);
        tamper.seekp(10);
        tamper.put('!');
    }
    try {
        test::runTask(updater->install(file));
        ADD_FAILURE() << "a changed file was installed";
    } catch (const UpdateFailure& failure) {
        // Install checks the file again and must refuse it with the download's corruption text,
        // creating no release folder.
        EXPECT_STREQ(failure.what(), "İnen güncelleme dosyası bozuk; yeniden deneyin.");
    }
    EXPECT_FALSE(fs::exists(dataFolder() / "releases" / "0.1.15"));

    // From here the package is good but the launcher reports failure. A fresh download gives
    // install a file that passes its check, so the failure comes from the launch.
    launchWorks = false;
    const DownloadedUpdate again = test::runTask(updater->download(*info, {}));
    try {
        test::runTask(updater->install(again));
        ADD_FAILURE() << "a program that did not start was reported as started";
    } catch (const UpdateFailure&) {
        ADD_FAILURE() << "a start failure reported as a package failure";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "program başlatılamadı");
    }
    // A launch that fails must not be followed by a call to exit.
    EXPECT_TRUE(exits.empty());
}

}  // namespace
}  // namespace qv
