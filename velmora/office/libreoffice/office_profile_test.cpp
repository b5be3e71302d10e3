#include "office/libreoffice/office_profile.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "office/libreoffice/office_process.h"
#include "office/libreoffice/office_profile_rules.h"
#include "office/office_automation.h"
#include "support/scratch_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using namespace std::chrono_literals;

// A socket file as a killed office leaves it: bound, then closed without removing the file.
void makeSocketFile(const fs::path& file) {
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A longer path would be cut short and the socket made under another name.
    ASSERT_LT(file.native().size(), sizeof address.sun_path) << file;
    std::strncpy(address.sun_path, file.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << file;
    close(sock);
}

// A user cache folder of the test's own, and an office program that is not installed anywhere, so
// that the kept profile is the one named for no version.
class ProfileFolders : public ::testing::Test {
  protected:
    ProfileFolders() { setenv("XDG_CACHE_HOME", scratch.path().c_str(), 1); }
    ~ProfileFolders() override { unsetenv("XDG_CACHE_HOME"); }

    fs::path profiles() const { return scratch.path() / "velmora"; }
    fs::path kept() const { return profiles() / "libreoffice-profile"; }
    fs::path keptMarker() const { return kept() / "user" / "marker"; }

    void makeEntry(const std::string& name, std::chrono::hours age) {
        fs::create_directories(profiles() / name / "user");
        fs::last_write_time(profiles() / name, fs::file_time_type::clock::now() - age);
    }

    void makeMarkedKeptProfile() {
        fs::create_directories(keptMarker().parent_path());
        std::ofstream(keptMarker()) << "kept";
    }

    static bool seededFromKept(const OfficeProfile& profile) {
        return fs::exists(profile.folder() / "user" / "marker");
    }

    std::vector<std::string> entryNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(profiles())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    const fs::path officeProgram = "/nowhere/program/soffice.bin";
    testing::ScratchFolder scratch;
};

TEST_F(ProfileFolders, WhatExportsThatEndedLeftGoesWhenTheNextStarts) {
    // An export ends, killed or not, and lets go of its lock; a running one, here or in another
    // process namespace, holds it.
    const std::string neverRan = newExportName();
    const std::string runningNow = newExportName();
    for (const std::string& name : {neverRan, runningNow}) {
        makeEntry(name, 0h);
        fs::create_directories(profiles() / name / "temp" / "lu1234abcd.tmp");
        ASSERT_TRUE(FolderLock::take(profiles() / name, true));
    }
    const auto runningLock = FolderLock::take(profiles() / runningNow, false);
    ASSERT_TRUE(runningLock);
    makeEntry(neverRan + ".keeping", 0h);
    makeEntry(runningNow + ".keeping", 0h);
    // Killed between making its folder and its lock file: its age tells.
    const std::string justBorn = newExportName();
    const std::string killedAtBirth = newExportName();
    makeEntry(justBorn, 0h);
    makeEntry(killedAtBirth, 48h);
    std::ofstream(profiles() / (newExportName() + ".starts")) << "a draft whose export has gone";
    makeEntry("libreoffice-profile", 24h * 365);
    std::ofstream(profiles() / "libreoffice-profile.starts") << "500\n";
    fs::last_write_time(profiles() / "libreoffice-profile.starts",
                        fs::file_time_type::clock::now() - 24h * 365);
    makeEntry("velmora-3-of-an-earlier-version", 48h);
    makeEntry("velmora-7-of-an-earlier-version-running-now", 0h);

    // The killed export's pipes; its record is not trusted with anything but the office's pipes.
    const fs::path pipes = scratch.path() / "pipes";
    fs::create_directories(pipes);
    const fs::path killedOfficesPipe = pipes / "OSL_PIPE_0_killed";
    const fs::path runningOfficesPipe = pipes / "OSL_PIPE_0_running";
    const fs::path notAPipe = pipes / "OSL_PIPE_0_file";
    const fs::path someoneElsesSocket = pipes / "other.socket";
    // Opened by the office just before it was killed, too late to be recorded.
    std::ofstream(profiles() / neverRan / "pipe-names") << "velmora-pipe-killed\n";
    std::ofstream(profiles() / runningNow / "pipe-names") << "velmora-pipe-running\n";
    const fs::path killedOfficesOwnPipe = pipes / "OSL_PIPE_0_velmora-pipe-killed";
    const fs::path runningOfficesOwnPipe = pipes / "OSL_PIPE_0_velmora-pipe-running";
    for (const fs::path& socket : {killedOfficesPipe, runningOfficesPipe, someoneElsesSocket,
                                   killedOfficesOwnPipe, runningOfficesOwnPipe}) {
        makeSocketFile(socket);
    }
    std::ofstream(notAPipe) << "a file";
    std::ofstream(profiles() / neverRan / "pipes")
        << killedOfficesPipe.string() << "\n"
        << notAPipe.string() << "\n"
        << someoneElsesSocket.string() << "\nOSL_PIPE_0_relative\n";
    std::ofstream(profiles() / runningNow / "pipes") << runningOfficesPipe.string() << "\n";

    {
        const OfficeProfile profile(officeProgram);
        EXPECT_THAT(entryNames(), UnorderedElementsAre(
                                      runningNow, runningNow + ".keeping", justBorn, profile.name(),
                                      "libreoffice-profile", "libreoffice-profile.starts",
                                      "velmora-7-of-an-earlier-version-running-now"));
        EXPECT_TRUE(fs::is_directory(profile.folder() / "user")) << "not copied from the kept one";
    }
    EXPECT_FALSE(fs::exists(killedOfficesPipe));
    EXPECT_FALSE(fs::exists(killedOfficesOwnPipe));
    for (const fs::path& kept :
         {runningOfficesPipe, runningOfficesOwnPipe, notAPipe, someoneElsesSocket}) {
        EXPECT_TRUE(fs::exists(kept)) << kept;
    }
}

TEST_F(ProfileFolders, OfficeKeepsItsTemporaryFilesInTheExportsFolderAndItsPipesGoWithIt) {
    const fs::path pipe = scratch.path() / "OSL_PIPE_0_office";
    fs::path folder;
    {
        OfficeProfile profile(officeProgram);
        folder = profile.folder().parent_path();
        ASSERT_EQ(profile.environment().size(), 1u);
        EXPECT_EQ(profile.environment()[0].first, "TMPDIR");
        const fs::path temp = profile.environment()[0].second;
        EXPECT_TRUE(fs::is_directory(temp));
        EXPECT_EQ(temp.parent_path(), folder);
        EXPECT_EQ(profile.name(), folder.filename().string());
        EXPECT_FALSE(FolderLock::take(folder, false)) << "the export holds no lock";
        // An office killed under a program that lives on.
        makeSocketFile(pipe);
        profile.recordPipes({pipe});
    }
    EXPECT_FALSE(fs::exists(pipe));
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(ProfileFolders, ProfileOfAnExportThatWentWellIsKeptAndSeedsTheNext) {
    {
        OfficeProfile first(officeProgram);
        fs::create_directories(first.folder() / "user");
        std::ofstream(first.folder() / "user" / "marker") << "first";
        first.keep();
    }
    ASSERT_TRUE(fs::exists(keptMarker()));
    {
        OfficeProfile second(officeProgram);
        EXPECT_TRUE(seededFromKept(second));
        second.started(500ms);
        second.keep();
    }
    EXPECT_TRUE(fs::exists(keptMarker()));
    EXPECT_THAT(entryNames(),
                UnorderedElementsAre("libreoffice-profile", "libreoffice-profile.starts"));
}

TEST_F(ProfileFolders, KeptProfileWithWhichTheOfficeFailedIsSeededAfresh) {
    makeMarkedKeptProfile();
    {
        OfficeProfile failing(officeProgram);
        EXPECT_TRUE(seededFromKept(failing));
        failing.officeFailed();
    }
    EXPECT_FALSE(fs::exists(kept()));
    OfficeProfile next(officeProgram);
    EXPECT_FALSE(seededFromKept(next));
    next.keep();
    EXPECT_TRUE(fs::is_directory(kept()));
}

TEST_F(ProfileFolders, KeptProfileStaysWhenAnExportFailsOutsideTheOffice) {
    makeMarkedKeptProfile();
    {
        // A template without a bookmark, a full report folder: the office ended soundly, but the
        // export did not go well.
        const OfficeProfile failing(officeProgram);
        EXPECT_TRUE(seededFromKept(failing));
    }
    EXPECT_TRUE(fs::exists(keptMarker()));
}

// An office that fails on a full disk is the disk's victim, not its profile's: run in a mount
// namespace of its own with a small file system as the user's cache (as root only).
TEST_F(ProfileFolders, OfficeThatFailsOnAFullDiskLeavesTheKeptProfileAlone) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    for (const bool diskFull : {false, true}) {
        const pid_t child = fork();
        if (child == 0) {
            if (unshare(CLONE_NEWNS) != 0 ||
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("none", scratch.path().c_str(), "tmpfs", 0, "size=16m") != 0) {
                _exit(2);
            }
            makeMarkedKeptProfile();
            {
                OfficeProfile failing(officeProgram);
                if (diskFull) {
                    // 4 of the 16 MiB left: room for an office, not for its documents.
                    std::ofstream(scratch.path() / "filler") << std::string(12 << 20, '\0');
                }
                failing.officeFailed();
            }
            _exit(fs::exists(keptMarker()) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 2) << "no mount namespace";
        EXPECT_EQ(WEXITSTATUS(status) == 0, diskFull) << (diskFull ? "full disk" : "room to spare");
    }
}

TEST_F(ProfileFolders, KeptProfileThatMadeThreeStartsInARowFarSlowerIsSeededAfresh) {
    makeMarkedKeptProfile();
    for (int run = 0; run < 3; ++run) {
        OfficeProfile usual(officeProgram);
        usual.started(500ms);
        usual.keep();
    }
    // A busy machine: two slow starts leave the profile alone.
    for (int run = 0; run < 2; ++run) {
        OfficeProfile slow(officeProgram);
        slow.started(4500ms);
        slow.keep();
        EXPECT_TRUE(fs::exists(keptMarker())) << "slow start " << run + 1;
    }
    {
        OfficeProfile slow(officeProgram);
        EXPECT_TRUE(seededFromKept(slow));
        slow.started(4500ms);
        EXPECT_FALSE(fs::exists(kept())) << "another export could still copy it";
        // The export itself still goes well, but its copy of the damaged profile is not kept.
        slow.keep();
    }
    EXPECT_FALSE(fs::exists(kept()));
    OfficeProfile next(officeProgram);
    EXPECT_FALSE(seededFromKept(next));
    // The next profile's starts are measured against its own.
    EXPECT_EQ(fs::file_size(profiles() / "libreoffice-profile.starts"), 0U);
}

TEST_F(ProfileFolders, FolderThatCannotBeMadeIsAnOfficeFailure) {
    // A file where the folder should be defeats root as well.
    std::ofstream(profiles()) << "in the way";
    try {
        const OfficeProfile profile(officeProgram);
        FAIL() << "no failure";
    } catch (const OfficeFailure& failure) {
        EXPECT_THAT(failure.what(), HasSubstr(profiles().string()));
    }
}

}  // namespace
}  // namespace velmora
