// Exports through the real LibreOffice with the window-less exporter, killing the exporter or its
// office by their process ids, and looks at what the next export leaves of the killed one.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "support/child_process.h"
#include "support/command_output.h"
#include "support/scratch_folder.h"

extern char** environ;

namespace velmora {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// Far longer than an export takes on a busy machine; an exporter running longer has hung.
constexpr auto exportPatience = 120s;

// A file's text; empty when it cannot be read, as a file under /proc of a process that ended.
std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    try {
        return {std::istreambuf_iterator<char>(in), {}};
    } catch (const std::ios_base::failure&) {
        return {};
    }
}

// The office process of this test's exports: its profile, which only its environment names, lies
// in the test's cache folder.
pid_t officeMentioning(const std::string& text) {
    const std::string profile = "UserInstallation=file://" + text;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos &&
            fileText(entry.path() / "environ").find(profile) != std::string::npos &&
            fileText(entry.path() / "stat").find(") Z") == std::string::npos) {
            return std::stoi(name);
        }
    }
    return 0;
}

// The socket files a process listens on, from the kernel's table of local sockets of the
// process's own network namespace, named as the process sees them.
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
    std::istringstream table(fileText("/proc/" + std::to_string(process) + "/net/unix"));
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

// Whether the user nobody succeeds in the trial, made in a process of its own as that user.
template <typename Trial>
bool nobodyCan(Trial trial) {
    const pid_t process = fork();
    if (process == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
            setuid(nobody->pw_uid) != 0) {
            _exit(2);
        }
        _exit(trial() ? 0 : 1);
    }
    const int status = testing::awaitChild(process, 10s);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "no trial as nobody";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool nobodyCanConnect(const fs::path& socketFile) {
    return nobodyCan([&] {
        const int peer = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketFile.c_str(), sizeof address.sun_path - 1);
        return connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    });
}

// What the user nobody reads of the file or lists of the folder; nothing when it may not.
std::optional<std::string> nobodyReads(const fs::path& file) {
    int got[2];
    if (pipe2(got, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const bool read = nobodyCan([&] {
        if (opendir(file.c_str()) != nullptr) {
            return true;
        }
        const std::string text = fileText(file);
        return open(file.c_str(), O_RDONLY) >= 0 &&
               write(got[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    });
    close(got[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t part; (part = ::read(got[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(part));
    }
    close(got[0]);
    return read ? std::optional(text) : std::nullopt;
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

    // The exporter, in a process namespace of its own (with its own /proc) when asked, or as
    // the user nobody.
    pid_t startExport(bool ownPidNamespace = false, bool asNobody = false) {
        const std::string folder = program().string();
        const std::string home = "HOME=" + scratch.path().string();
        std::vector<char*> arguments;
        if (ownPidNamespace) {
            for (const char* word : {"unshare", "--pid", "--fork", "--mount-proc"}) {
                arguments.push_back(const_cast<char*>(word));
            }
        }
        if (asNobody) {
            for (const char* word :
                 {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "env"}) {
                arguments.push_back(const_cast<char*>(word));
            }
            arguments.push_back(const_cast<char*>(home.c_str()));
        }
        arguments.push_back(const_cast<char*>(VELMORA_EXPORT_ONCE));
        arguments.push_back(const_cast<char*>(folder.c_str()));
        arguments.push_back(nullptr);
        pid_t exporter = 0;
        posix_spawnp(&exporter, arguments[0], nullptr, nullptr, arguments.data(), environ);
        return exporter;
    }

    static int exitStatus(pid_t exporter) {
        const int status = testing::awaitChild(exporter, exportPatience);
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
        while (process > 0 && kill(process, 0) == 0 &&
               std::chrono::steady_clock::now() < deadline) {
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

    // The office's pipes where this test finds them: as the office names them, or in the export's
    // folder where the office has a /tmp of its own.
    std::vector<fs::path> pipesAsWeSeeThem(pid_t office) const {
        std::vector<fs::path> found;
        for (const fs::path& pipe : socketFilesOf(office)) {
            std::error_code error;
            if (fs::is_socket(pipe, error)) {
                found.push_back(pipe);
                continue;
            }
            for (fs::recursive_directory_iterator entry(profiles(), error), end;
                 !error && entry != end; entry.increment(error)) {
                if (entry->path().filename() == pipe.filename()) {
                    found.push_back(entry->path());
                }
            }
        }
        return found;
    }

    // The exporter's exit status and what it told, with the user's cache on a file system of
    // 8 MiB of which `room` bytes are left (in a mount namespace of its own).
    std::pair<int, std::string> exportWithRoomInCache(std::size_t room) {
        const fs::path told = scratch.path() / "told";
        const std::string folder = program().string();
        fs::create_directories(cache());
        const pid_t exporter = fork();
        if (exporter == 0) {
            constexpr std::size_t size = 8 << 20;
            if (unshare(CLONE_NEWNS) != 0 ||
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("none", cache().c_str(), "tmpfs", 0, "size=8m") != 0) {
                _exit(100);
            }
            const int filler = open((cache() / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
            const std::string zeros(4096, '\0');
            for (std::size_t written = 0; written + room < size; written += zeros.size()) {
                if (write(filler, zeros.data(), zeros.size()) <= 0) {
                    break;
                }
            }
            close(filler);
            const int output = open(told.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(output, STDERR_FILENO);
            execl(VELMORA_EXPORT_ONCE, VELMORA_EXPORT_ONCE, folder.c_str(), nullptr);
            _exit(101);
        }
        const int status = exitStatus(exporter);
        EXPECT_LT(status, 100) << "no small file system for the cache";
        return {status, fileText(told)};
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
    const std::vector<fs::path> pipes = pipesAsWeSeeThem(office);
    testing::signalProcess(exporter, SIGKILL);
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

// Killed before it recorded a pipe of its office, the program leaves the pipes in /tmp; the next
// export finds them by the names noted before the office started.
TEST_F(OfficeLeftovers, PipesOfAnOfficeKilledBeforeTheyWereRecordedGoWithTheNextExport) {
    ASSERT_EQ(exitStatus(startExport()), 0) << "the first export keeps the profile";
    const pid_t exporter = startExport();
    pid_t office = 0;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while ((office = officeMentioning(cache().string())) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    // Held as soon as its office is there, long before the office opens a pipe.
    testing::signalProcess(exporter, SIGSTOP);
    ASSERT_NE(office, 0) << "the office never started";
    ASSERT_EQ(awaitListeningOffice(), office) << "the office never listened";
    const std::vector<fs::path> pipes = pipesAsWeSeeThem(office);
    EXPECT_EQ(pipes.size(), 2u);
    testing::signalProcess(exporter, SIGKILL);
    EXPECT_EQ(exitStatus(exporter), -1);
    awaitEnd(office);
    for (const fs::path& pipe : pipes) {
        EXPECT_TRUE(fs::exists(pipe)) << pipe << " went with the office";
    }

    EXPECT_EQ(exitStatus(startExport()), 0);
    for (const fs::path& pipe : pipes) {
        EXPECT_FALSE(fs::exists(pipe)) << pipe;
    }
}

TEST_F(OfficeLeftovers, OfficeKilledDuringAnExportFailsItAndTheKeptProfileIsSeededAfresh) {
    ASSERT_EQ(exitStatus(startExport()), 0);
    markKeptProfile();
    const pid_t exporter = startExport();
    const pid_t office = awaitListeningOffice();
    ASSERT_NE(office, 0) << "the office never listened";
    const std::vector<fs::path> pipes = pipesAsWeSeeThem(office);
    testing::signalProcess(office, SIGKILL);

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
    std::ofstream(kept() / "user" / "registrymodifications.xcu") << "damaged</oor:items>\n";
    markKeptProfile();

    // One slow start, or two, may be a busy machine's: the profile stays.
    for (int slow = 1; slow <= 2; ++slow) {
        EXPECT_EQ(exitStatus(startExport()), 0);
        EXPECT_TRUE(keptProfileIsMarked()) << "after slow start " << slow;
    }
    // The third in a row tells a damaged profile. The export itself goes well; the next one
    // makes a new profile.
    EXPECT_EQ(exitStatus(startExport()), 0);
    EXPECT_FALSE(keptProfileIsMarked());
    EXPECT_FALSE(fs::exists(kept())) << "the damaged profile was kept again";
}

// The report fill's Basic library of the kept profile deleted or damaged between two exports:
// every office gets it whole again, the export goes well and the profile is kept.
TEST_F(OfficeLeftovers, DamagedReportFillLibraryIsWrittenAfreshAndTheProfileKept) {
    ASSERT_EQ(exitStatus(startExport()), 0) << "the first export keeps the profile";
    const fs::path basic = kept() / "user" / "basic";
    const fs::path whole = scratch.path() / "basic";
    fs::copy(basic, whole, fs::copy_options::recursive);
    const fs::path module = basic / "VelmoraReport" / "ReportFill.xba";
    const std::pair<const char*, std::function<void()>> damages[] = {
        {"library deleted", [&] { fs::remove_all(basic / "VelmoraReport"); }},
        {"module cut short", [&] { fs::resize_file(module, fs::file_size(module) / 2); }},
        {"module's Basic broken",
         [&] {
             std::string text = fileText(module);
             text.erase(text.find("End Function"), 3);
             std::ofstream(module, std::ios::trunc) << text;
         }},
        {"list of libraries garbled", [&] { std::ofstream(basic / "script.xlc") << "<library:"; }},
        {"all Basic deleted", [&] { fs::remove_all(basic); }},
    };
    for (const auto& [damage, inflict] : damages) {
        fs::remove_all(basic);
        fs::copy(whole, basic, fs::copy_options::recursive);
        markKeptProfile();
        inflict();
        EXPECT_EQ(exitStatus(startExport()), 0) << damage;
        EXPECT_TRUE(keptProfileIsMarked()) << damage << ": the profile was blamed";
    }
    for (const auto& entry : fs::directory_iterator(program() / "temp")) {
        EXPECT_THAT(testing::commandOutput("antiword -m UTF-8.txt '" + entry.path().string() + "'"),
                    AllOf(HasSubstr("012-345"), HasSubstr("0时5分30秒"), HasSubstr("自动方式")))
            << entry.path();
    }
}

// Whatever umask the program is given, the office's pipes are for our user alone: nobody else
// may connect and have our office write files as ours.
TEST_F(OfficeLeftovers, OfficePipesAreOursAloneWhateverTheUmask) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to connect as another user";
    }
    ASSERT_EQ(exitStatus(startExport()), 0) << "the first export keeps the profile";
    for (const mode_t mask : {mode_t{0}, mode_t{002}}) {
        const mode_t ours = umask(mask);
        const pid_t exporter = startExport();
        umask(ours);
        const pid_t office = awaitListeningOffice();
        ASSERT_NE(office, 0) << "the office never listened";
        // Held while its pipes are looked at, so that they are still there.
        testing::signalProcess(office, SIGSTOP);
        const std::vector<fs::path> pipes = pipesAsWeSeeThem(office);
        EXPECT_EQ(pipes.size(), 2u) << "umask " << mask;
        for (const fs::path& pipe : pipes) {
            struct stat file {};
            ASSERT_EQ(lstat(pipe.c_str(), &file), 0) << pipe;
            EXPECT_EQ(file.st_mode & (S_IRWXG | S_IRWXO), 0u) << pipe << ", umask " << mask;
            EXPECT_FALSE(nobodyCanConnect(pipe)) << pipe << ", umask " << mask;
        }
        testing::signalProcess(office, SIGCONT);
        EXPECT_EQ(exitStatus(exporter), 0) << "umask " << mask;
    }
}

// The office's single-instance pipe is named after its profile's place: whoever knew that name
// could take it first and be told the office's arguments. Nothing another user can read names
// the place; the office's command line, which any user reads, names only its other pipe.
TEST_F(OfficeLeftovers, WhatOtherUsersSeeOfTheOfficeNamesNotItsProfile) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to read as another user";
    }
    const pid_t exporter = startExport();
    const pid_t office = awaitListeningOffice();
    ASSERT_NE(office, 0) << "the office never listened";
    testing::signalProcess(office, SIGSTOP);
    const fs::path process = "/proc/" + std::to_string(office);
    const std::optional<std::string> commandLine = nobodyReads(process / "cmdline");
    const std::optional<std::string> environment = nobodyReads(process / "environ");
    const std::optional<std::string> exports = nobodyReads(profiles());
    testing::signalProcess(office, SIGCONT);
    EXPECT_EQ(exitStatus(exporter), 0);

    ASSERT_TRUE(commandLine.has_value());
    EXPECT_THAT(*commandLine, ::testing::HasSubstr("--accept=pipe,name=velmora-pipe-"));
    EXPECT_THAT(*commandLine, Not(::testing::HasSubstr("velmora-export-")));
    EXPECT_THAT(*commandLine, Not(::testing::HasSubstr("UserInstallation")));
    EXPECT_EQ(environment, std::nullopt);
    EXPECT_EQ(exports, std::nullopt) << "the exports' folders can be listed";
}

// A full cache is told as what it is, naming the folder the user knows, before any office starts.
TEST_F(OfficeLeftovers, FullCacheIsToldAsAFullDiskNamingTheCacheFolder) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    for (const std::size_t room :
         {std::size_t{0}, std::size_t{100} << 10, std::size_t{1} << 20, std::size_t{4} << 20}) {
        const auto [status, told] = exportWithRoomInCache(room);
        EXPECT_EQ(status, 1) << room << " bytes left";
        EXPECT_THAT(told,
                    ::testing::HasSubstr("磁盘空间不足，试验报告没有保存：" + cache().string()))
            << room << " bytes left";
        EXPECT_THAT(told, Not(::testing::HasSubstr("velmora-export-"))) << room << " bytes left";
        EXPECT_EQ(officeMentioning(cache().string()), 0) << room << " bytes left";
    }
}

// The office is off the network, so that nothing a template might make it fetch is fetched: it
// has a network of its own with nothing but a loopback, for root and for an ordinary user alike.
TEST_F(OfficeLeftovers, OfficeHasNoNetwork) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the export as another user too";
    }
    const std::string ourNetwork = fs::read_symlink("/proc/self/ns/net").string();
    // A checkout in a folder of root's own is out of an ordinary user's reach.
    const bool nobodyReachesTheBuild =
        nobodyCan([] { return access(VELMORA_EXPORT_ONCE, X_OK) == 0; });
    for (const bool asNobody : {false, true}) {
        if (asNobody && !nobodyReachesTheBuild) {
            RecordProperty("skipped", "as nobody: the build is out of nobody's reach");
            break;
        }
        if (asNobody) {
            fs::create_directories(profiles());
            for (const auto& entry : fs::recursive_directory_iterator(scratch.path())) {
                lchown(entry.path().c_str(), 65534, 65534);
            }
            lchown(scratch.path().c_str(), 65534, 65534);
        }
        const pid_t exporter = startExport(false, asNobody);
        const pid_t office = awaitListeningOffice();
        ASSERT_NE(office, 0) << "the office never listened";
        testing::signalProcess(office, SIGSTOP);
        const fs::path process = "/proc/" + std::to_string(office);
        std::error_code gone;
        EXPECT_NE(fs::read_symlink(process / "ns" / "net", gone).string(), ourNetwork);
        std::istringstream devices(fileText(process / "net" / "dev"));
        std::vector<std::string> interfaces;
        for (std::string line; std::getline(devices, line);) {
            if (const auto colon = line.find(':'); colon != std::string::npos) {
                interfaces.push_back(
                    line.substr(line.find_first_not_of(' '), colon - line.find_first_not_of(' ')));
            }
        }
        EXPECT_THAT(interfaces, ::testing::ElementsAre("lo")) << "as nobody: " << asNobody;
        testing::signalProcess(office, SIGCONT);
        EXPECT_EQ(exitStatus(exporter), 0) << "as nobody: " << asNobody;
    }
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

// Binds the name as the user nobody and listens, telling through `report` that it is ready ('R')
// and whether any peer ever sent it a byte ('B'), as our program's first words to an office
// would be.
[[noreturn]] void squat(const fs::path& socketFile, int report) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
        setuid(nobody->pw_uid) != 0) {
        _exit(1);
    }
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketFile.c_str(), sizeof address.sun_path - 1);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 8) != 0) {
        _exit(1);
    }
    (void)!write(report, "R", 1);
    for (;;) {
        const int peer = accept(listener, nullptr, nullptr);
        char byte = 0;
        pollfd readable{peer, POLLIN, 0};
        if (peer >= 0 && poll(&readable, 1, 500) == 1 && read(peer, &byte, 1) == 1) {
            (void)!write(report, "B", 1);
        }
        close(peer);
    }
}

// The folder directly under /tmp that holds the file, as a checkout under /tmp does; empty when
// the file lies elsewhere.
fs::path folderUnderTmp(const fs::path& file) {
    const fs::path real = fs::weakly_canonical(file);
    auto part = real.begin();
    if (real.has_root_directory() && ++part != real.end() && *part == "tmp" &&
        ++part != real.end()) {
        return fs::path("/tmp") / *part;
    }
    return {};
}

// Writes the attack's outcome and ends its process.
[[noreturn]] void endAttack(const fs::path& folder, const std::string& outcome) {
    std::ofstream(folder / "result") << outcome << "\n";
    _exit(0);
}

// Gives this mount namespace a /tmp of its own. A checkout (and with it the exporter) under /tmp
// stays where it is: its folder is bound back from the /tmp underneath.
bool mountOwnTmp(const fs::path& keptFolder) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return false;
    }
    // Opened in this namespace: only its own mounts can be bound.
    const int outerTmp = open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (outerTmp < 0 || mount("none", "/tmp", "tmpfs", 0, "mode=1777") != 0) {
        return false;
    }
    if (keptFolder.empty()) {
        return true;
    }
    const std::string outer =
        "/proc/self/fd/" + std::to_string(outerTmp) + "/" + keptFolder.filename().string();
    std::error_code error;
    return fs::create_directory(keptFolder, error) &&
           mount(outer.c_str(), keptFolder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0;
}

// The whole attack in a mount namespace with a /tmp of its own: the export starts, its office is
// held before it opens its pipe, nobody binds the pipe's name, read off the office's command
// line as any user can, and the office goes on. Writes the exporter's exit status and what the
// squatter heard into `folder`/result, or what went wrong before the attack could be made.
[[noreturn]] void exportAgainstASquatter(const fs::path& folder) {
    if (!mountOwnTmp(folderUnderTmp(VELMORA_EXPORT_ONCE))) {
        endAttack(folder, std::string("no /tmp of its own: ") + std::strerror(errno));
    }
    setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    const std::string program = (folder / "program").string();
    posix_spawn_file_actions_t output;
    posix_spawn_file_actions_init(&output);
    posix_spawn_file_actions_addopen(&output, STDERR_FILENO, (folder / "stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char* const arguments[] = {const_cast<char*>(VELMORA_EXPORT_ONCE),
                               const_cast<char*>(program.c_str()), nullptr};
    pid_t exporter = 0;
    if (posix_spawn(&exporter, VELMORA_EXPORT_ONCE, &output, nullptr, arguments, environ) != 0) {
        endAttack(folder, "exporter not started");
    }
    pid_t office = 0;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while ((office = officeMentioning((folder / "cache").string())) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    if (office == 0) {
        testing::signalProcess(exporter, SIGKILL);
        testing::awaitChild(exporter, 10s);
        endAttack(folder, "the office never started");
    }
    testing::signalProcess(office, SIGSTOP);
    const std::string commandLine = fileText("/proc/" + std::to_string(office) + "/cmdline");
    const std::string accept = "--accept=pipe,name=";
    const auto nameStart = commandLine.find(accept) + accept.size();
    const std::string name =
        commandLine.substr(nameStart, commandLine.find(';', nameStart) - nameStart);
    int heard[2];
    (void)!pipe2(heard, O_CLOEXEC);
    const pid_t squatter = fork();
    if (squatter == 0) {
        squat("/tmp/OSL_PIPE_0_" + name, heard[1]);
    }
    close(heard[1]);
    char ready = 0;
    (void)!read(heard[0], &ready, 1);
    testing::signalProcess(office, SIGCONT);
    const int status = testing::awaitChild(exporter, exportPatience);
    testing::signalProcess(squatter, SIGKILL);
    testing::awaitChild(squatter, 10s);
    std::string told(1, ready);
    for (char byte = 0; read(heard[0], &byte, 1) == 1;) {
        told += byte;
    }
    endAttack(folder, std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + " " + told);
}

// Someone else's socket under the office's pipe name is refused at once, before a single byte
// is sent to it: it would be told the template, the records and the report paths.
TEST(OfficePipe, NameTakenByAnotherUserIsNeverSpokenTo) {
    if (geteuid() != 0 || std::system("unshare -m true") != 0) {
        GTEST_SKIP() << "needs root and mount namespaces";
    }
    // Outside /tmp, which the attack's namespace covers with a /tmp of its own.
    std::string pattern = "/var/tmp/velmora-XXXXXX";
    const fs::path folder = mkdtemp(pattern.data());
    fs::create_directories(folder / "program");
    fs::copy_file(REPORT_TEMPLATE, folder / "program" / "bg.doc");
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const auto began = std::chrono::steady_clock::now();
    const pid_t attack = fork();
    if (attack == 0) {
        exportAgainstASquatter(folder);
    }
    testing::awaitChild(attack, exportPatience + 90s);
    const auto took = std::chrono::steady_clock::now() - began;
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);

    EXPECT_EQ(fileText(folder / "result"), "1 R\n") << "exit status, and 'B' for bytes sent";
    EXPECT_THAT(fileText(folder / "stderr"),
                ::testing::HasSubstr("办公软件（LibreOffice）的连接管道被另一个用户占用：/tmp/"));
    EXPECT_LT(took, 20s);
    EXPECT_EQ(officeMentioning(folder.string()), 0);
    EXPECT_TRUE(!fs::exists(folder / "program" / "temp") ||
                fs::is_empty(folder / "program" / "temp"));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace velmora
