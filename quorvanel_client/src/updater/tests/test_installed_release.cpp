// The installed release the program the user starts runs in its own place: "current" in the
// support folder naming a whole release newer than the running version, with its program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <updater/installed_release.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>

namespace qv {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder: support() holds "releases" and the "current" link, and
// running() is a program path outside it.
class InstalledReleaseTest : public ::testing::Test {
protected:
    fs::path support() const { return fs::path(temp.path().toStdString()) / "Quenmoor"; }
    fs::path running() const { return fs::path(temp.path().toStdString()) / "kurulu" / "quorvanel_client"; }

    // A release folder under "releases" with a program of `mode` (none when 0).
    fs::path addRelease(const std::string& name, int mode = 0755) {
        const fs::path folder = support() / "releases" / name;
        fs::create_directories(folder);
        // Mode 0 makes a release with no program file at all; otherwise a small shell script is
        // written and given that mode.
        if (mode != 0) {
            std::ofstream(folder / "quorvanel_client") << "#!/bin/sh\n";
            ::chmod((folder / "quorvanel_client").c_str(), mode);
        }
        return folder;
    }
    void pointCurrentAt(const fs::path& target) {
        fs::create_directories(support());
        // The link target is relative to support(), e.g. "releases/0.1.15". create_symlink throws
        // when "current" already exists, so cases that repoint it remove it first.
        fs::create_symlink(target, support() / "current");
    }

    QTemporaryDir temp;
};

TEST_F(InstalledReleaseTest, ANewerWholeReleaseWithItsProgramRunsInPlaceOfTheProgram) {
    fs::create_directories(running().parent_path());
    std::ofstream(running()) << "old";
    addRelease("0.1.15");
    pointCurrentAt("releases/0.1.15");
    // Seeded with text to show that a successful call clears it.
    std::string problem = "earlier";
    const auto program = installedReleaseToRun(support(), QStringLiteral("0.1.14"), running(), &problem);
    ASSERT_TRUE(program);
    EXPECT_EQ(*program, fs::canonical(support() / "releases" / "0.1.15" / "quorvanel_client"));
    EXPECT_EQ(problem, "");
}

TEST_F(InstalledReleaseTest, NothingRunsInsteadWhenNothingNewerIsInstalled) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString runningVersion;
    };
    const Case cases[] = {
        {"no current link", [] {}, QStringLiteral("0.1.14")},
        {"current is the same version",
         [&] {
             addRelease("0.1.14");
             pointCurrentAt("releases/0.1.14");
         },
         QStringLiteral("0.1.14")},
        {"current is older",
         [&] {
             addRelease("0.1.13");
             pointCurrentAt("releases/0.1.13");
         },
         QStringLiteral("0.1.14")},
        {"current is this program itself",
         [&] {
             addRelease("0.1.15");
             pointCurrentAt("releases/0.1.15");
         },
         QStringLiteral("0.1.14")},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty support folder, so no release or link from an earlier
        // case remains.
        fs::remove_all(support());
        c.arrange();
        // In this case the running path goes through the current link, so the newer 0.1.15 is the
        // program already running and nothing else is started.
        const fs::path self = std::string(c.name) == "current is this program itself"
                                  ? support() / "current" / "quorvanel_client"
                                  : running();
        // An empty problem after a refusal means these cases count as nothing to do, not as
        // problems.
        std::string problem = "earlier";
        EXPECT_FALSE(installedReleaseToRun(support(), c.runningVersion, self, &problem)) << c.name;
        EXPECT_EQ(problem, "") << c.name;
    }
}

TEST_F(InstalledReleaseTest, AReleaseThatCannotRunIsNamedInOneLine) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* problem;
    };
    const Case cases[] = {
        {"program missing", [&] { addRelease("0.1.15", 0); }, "has no program"},
        {"program not executable", [&] { addRelease("0.1.15", 0644); }, "has no program"},
        {"release folder gone", [] {}, "names no release folder"},
        {"a staging folder",
         [&] {
             // Made as 0.1.16 with a program and then renamed to a dotted name, so only the name
             // can be what refuses it.
             fs::rename(addRelease("0.1.16"), support() / "releases" / ".0.1.15-abc123");
             fs::remove(support() / "current");
             pointCurrentAt("releases/.0.1.15-abc123");
         },
         "not an installed release"},
        {"a folder outside the releases",
         [&] {
             fs::create_directories(support() / "elsewhere" / "0.1.15");
             fs::remove(support() / "current");
             pointCurrentAt("elsewhere/0.1.15");
         },
         "not an installed release"},
    };
    for (const Case& c : cases) {
        fs::remove_all(support());
        // Every case starts with current naming releases/0.1.15 before its own arrangement. In
        // "release folder gone" nothing is added, so the link dangles.
        pointCurrentAt("releases/0.1.15");
        c.arrange();
        std::string problem;
        EXPECT_FALSE(installedReleaseToRun(support(), QStringLiteral("0.1.14"), running(), &problem))
            << c.name;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
        // The reason names the case's problem and holds no line break.
        EXPECT_EQ(problem.find('\n'), std::string::npos) << c.name;
    }
}

}  // namespace
}  // namespace qv
