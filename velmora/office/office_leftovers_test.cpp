// Exports through the real LibreOffice with the window-less exporter, killing the exporter or its
// office by their process ids, and looks at what the next export leaves of the killed one.
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include "scratch_folder.h"

extern char** environ;

namespace velmora {
namespace {

namespace fs = std::filesystem;
using ::testing::Each;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// A file's text; empty when it cannot be read, as a file under /proc of a process that ended.
std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    try {
        return {std::istreambuf_iterator<char>(in), {}};
    } catch (const std::ios_base::failure&) {
        return {};
    }
}

// The office process of this test's exports: its command line names the test's cache folder.
pid_t officeMentioning(const std::string& text) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos &&
            fileText(entry.path() / "cmdline").find(text) != std::string::npos &&
            fileText(entry.path() / "cmdline").starts_with("/") &&
            fileText(entry.path() / "stat").find(") Z") == std::string::npos) {
            return std::stoi(name);
        }
    }
    return 0;
}

// The socket files a process listens on, from the kernel's table of local sockets.
std::set<fs::path> socketFilesOf(pid_t process) {
    std::set<std::string> inodes;
    std::error_code error;
    for (fs::directory_iterator fd("/proc/" + std::to_string(process) + "/fd", error), end;
         !error && fd != end; fd.increment(error)) {
        std::error_code gone;
        const std::string target = fs::read_symlink(fd->path(), gone).string();
        if (target.starts_with("socket:[")) {
            inodes.insert(target.substr(8, target.size() - 9));
        }
    }
    std::set<fs::path> files;
    std::istringstream table(fileText("/proc/net/unix"));
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string skipped, inode, file;
        for (int field = 0; field < 6; ++field) {
            fields >> skipped;
        }
        if (fields >> inode >> file && inodes.contains(inode)) {
            files.insert(file);
        }
    }
    return files;
}

// A program folder with the shipped template and a cache folder of the test's own, so that
// every export's folder, profile and office name the scratch folder.
class OfficeLeftovers : public ::testing::Test {
  protected:
    OfficeLeftovers() {
        fs::create_directories(program());
        fs::copy_file(REPORT_TEMPLATE, program() / "bg.doc");
        setenv("XDG_CACHE_HOME", cache().c_str(), 1);
        // A killed exporter's office comes to this test, which reaps it.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    ~OfficeLeftovers() override {
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        prctl(PR_SET_CHILD_SUBREAPER, 0);
        unsetenv("XDG_CACHE_HOME");
    }

    fs::path program() const { return scratch.path() / "program"; }
    fs::path cache() const { return scratch.path() / "cache"; }
    fs::path profiles() const { return cache() / "velmora"; }
    // The profile kept for later exports, named for the office's version.
    fs::path kept() const {
        std::error_code error;
        for (fs::directory_iterator entry(profiles(), error), end; !error && entry != end;
             entry.increment(error)) {
            if (entry->is_directory() &&
                entry->path().filename().string().starts_with("libreoffice-")) {
                return entry->path();
            }
        }
        return profiles() / "libreoffice-none";
    }

    // The exporter, in a process namespace of its own (with its own /proc) when asked.
    pid_t startExport(bool ownPidNamespace = false) {
        const std::string folder = program().string();
        std::vector<char*> arguments;
        if (ownPidNamespace) {
            for (const char* word : {"unshare", "--pid", "--fork", "--mount-proc"}) {
                arguments.push_back(const_cast<char*>(word));
            }
        }
        arguments.push_back(const_cast<char*>(VELMORA_EXPORT_ONCE));
        arguments.push_back(const_cast<char*>(folder.c_str()));
        arguments.push_back(nullptr);
        pid_t exporter = 0;
        posix_spawnp(&exporter, arguments[0], nullptr, nullptr, arguments.data(), environ);
        return exporter;
    }

    static int exitStatus(pid_t exporter) {
        int status = 0;
        waitpid(exporter, &status, 0);
        EXPECT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL)
            << "ended by signal " << WTERMSIG(status);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The export's office, once it listens on both its pipes.
    pid_t awaitListeningOffice() {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (const pid_t office = officeMentioning(cache().string());
                office != 0 && socketFilesOf(office).size() >= 2) {
                return office;
            }
            std::this_thread::sleep_for(5ms);
        }
        return 0;
    }

    static void awaitEnd(pid_t process) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (kill(process, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
            waitpid(process, nullptr, WNOHANG);
            std::this_thread::sleep_for(10ms);
        }
    }

    std::vector<std::string> cacheEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(profiles())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    void markKeptProfile() const { std::ofstream(kept() / "user" / "marker") << "old"; }
    bool keptProfileIsMarked() const { return fs::exists(kept() / "user" / "marker"); }

    testing::ScratchFolder scratch;
};

TEST_F(OfficeLeftovers, ProgramKilledDuringAnExportLeavesNothingAfterTheNextExport) {
    ASSERT_EQ(exitStatus(startExport()), 0) << "the first export keeps the profile";
    const pid_t exporter = startExport();
    const pid_t office = awaitListeningOffice();
    ASSERT_NE(office, 0) << "the office never listened";
    const std::set<fs::path> pipes = socketFilesOf(office);
    kill(exporter, SIGKILL);
    EXPECT_EQ(exitStatus(exporter), -1);
    awaitEnd(office);

    // What the office of the killed program left: its pipes, and its own folder holding its
    // profile and temporary files.
    for (const fs::path& pipe : pipes) {
        EXPECT_TRUE(fs::exists(pipe)) << pipe;
    }
    std::vector<std::string> temporary;
    for (const auto& entry : fs::recursive_directory_iterator(profiles())) {
        if (entry.path().filename().string().starts_with("lu")) {
            temporary.push_back(fs::relative(entry.path(), profiles()).string());
        }
    }
    EXPECT_THAT(temporary, Not(IsEmpty()));
    EXPECT_THAT(temporary, Each(StartsWith("velmora-export-")));

    EXPECT_EQ(exitStatus(startExport()), 0);

    for (const fs::path& pipe : pipes) {
        EXPECT_FALSE(fs::exists(pipe)) << pipe;
    }
    EXPECT_THAT(cacheEntries(), Each(StartsWith("libreoffice-")));
}

TEST_F(OfficeLeftovers, OfficeKilledDuringAnExportFailsItAndTheKeptProfileIsSeededAfresh) {
    ASSERT_EQ(exitStatus(startExport()), 0);
    markKeptProfile();
    const pid_t exporter = startExport();
    const pid_t office = awaitListeningOffice();
    ASSERT_NE(office, 0) << "the office never listened";
    const std::set<fs::path> pipes = socketFilesOf(office);
    kill(office, SIGKILL);

    EXPECT_EQ(exitStatus(exporter), 1);
    for (const fs::path& pipe : pipes) {
        EXPECT_FALSE(fs::exists(pipe)) << pipe;
    }
    EXPECT_THAT(cacheEntries(), Each(StartsWith("libreoffice-")));

    ASSERT_EQ(exitStatus(startExport()), 0);
    EXPECT_TRUE(fs::is_directory(kept()));
    EXPECT_FALSE(keptProfileIsMarked());
}

TEST_F(OfficeLeftovers, DamagedKeptProfileIsSeededAfresh) {
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(exitStatus(startExport()), 0);
    }
    // Without a readable record of its settings, the office takes seconds to start where it
    // takes half a second with the kept profile.
    std::ofstream(kept() / "user" / "registrymodifications.xcu") << "damaged";
    markKeptProfile();

    // The export itself goes well; the next one makes a new profile.
    EXPECT_EQ(exitStatus(startExport()), 0);
    EXPECT_FALSE(keptProfileIsMarked());
    EXPECT_FALSE(fs::exists(kept())) << "the damaged profile was kept again";
}

// Process ids mean nothing across namespaces: each export sees the other's as ended or as some
// other process. Neither may take the other's folder for a leftover.
TEST_F(OfficeLeftovers, ExportsInTwoPidNamespacesSharingOneCacheLeaveEachOtherAlone) {
    if (geteuid() != 0 || std::system("unshare --pid --fork --mount-proc true") != 0) {
        GTEST_SKIP() << "needs root and process namespaces";
    }
    for (const bool firstInNamespace : {false, true}) {
        const pid_t first = startExport(firstInNamespace);
        ASSERT_NE(awaitListeningOffice(), 0) << "the first office never listened";
        const pid_t second = startExport(!firstInNamespace);
        EXPECT_EQ(exitStatus(second), 0);
        EXPECT_EQ(exitStatus(first), 0) << "its folder was taken for a leftover";
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(program() / "temp"), {}), 4);
}

}  // namespace
}  // namespace velmora
