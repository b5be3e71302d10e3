#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include "office/libreoffice/office_process.h"
#include "office/office_automation.h"

extern char** environ;

namespace velmora {
namespace {

// The lines that map our user and group to themselves in a user namespace of the office's own.
struct OwnIds {
    std::string users;
    std::string groups;
};

bool writeText(const char* file, const std::string& text) {
    const int descriptor = open(file, O_WRONLY | O_CLOEXEC);
    const bool written = descriptor >= 0 && write(descriptor, text.data(), text.size()) ==
                                                static_cast<ssize_t>(text.size());
    if (descriptor >= 0) {
        close(descriptor);
    }
    return written;
}

// Takes the office off the network, so that whatever a template might make it fetch, nothing
// is fetched: a network namespace of its own holds only a loopback that is down. An ordinary
// user gets one inside a user namespace of the office's own, in which it stays the same user.
// Where the system allows no namespace, the office runs on the network as before.
void leaveTheNetwork(const OwnIds& ids) {
    if (geteuid() == 0) {
        unshare(CLONE_NEWNET);
        return;
    }
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0) {
        writeText("/proc/self/setgroups", "deny");
        writeText("/proc/self/uid_map", ids.users);
        writeText("/proc/self/gid_map", ids.groups);
    }
}

// Runs in the new child between fork and exec, so it makes async-signal-safe calls only.
[[noreturn]] void becomeOffice(const char* program, char* const argv[], char* const envp[],
                               pid_t parent, int errorPipe, const OwnIds& ids) {
    // A group of its own: ending the group ends whatever the office starts in turn.
    setpgid(0, 0);
    leaveTheNetwork(ids);
    // Should this program die without cleaning up, the office goes with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(127);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int signal : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        ::signal(signal, SIG_DFL);
    }
    // The office talks to us over its pipe only; its chatter goes nowhere. The error pipe moves
    // to the first descriptor after the standard ones, and every other descriptor is closed.
    const int firstOther = STDERR_FILENO + 1;
    const int report = fcntl(errorPipe, F_DUPFD_CLOEXEC, firstOther);
    const int nothing = open("/dev/null", O_RDWR);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        dup2(nothing, fd);
    }
    if (report != firstOther) {
        dup2(report, firstOther);
        fcntl(firstOther, F_SETFD, FD_CLOEXEC);
    }
    close_range(firstOther + 1, ~0U, 0);
    // Its pipes, profile and temporary files are for us alone, whatever umask we were given.
    umask(S_IRWXG | S_IRWXO);
    execve(program, argv, envp);
    const int error = errno;
    (void)!write(firstOther, &error, sizeof error);
    _exit(127);
}

// Our environment with the variables set on top, as "NAME=value" texts.
std::vector<std::string> environmentWith(
    const std::vector<std::pair<std::string, std::string>>& variables) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const bool replaced = std::any_of(
            variables.begin(), variables.end(),
            [&](const auto& variable) { return text.starts_with(variable.first + "="); });
        if (!replaced) {
            entries.emplace_back(text);
        }
    }
    for (const auto& [name, value] : variables) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

OfficeProcess::OfficeProcess(const std::filesystem::path& program,
                             const std::vector<std::string>& arguments,
                             const std::vector<std::pair<std::string, std::string>>& environment) {
    std::string programText = program.string();
    std::vector<std::string> commandLine{programText};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    const std::vector<char*> argv = pointersTo(commandLine);
    std::vector<std::string> variables = environmentWith(environment);
    const std::vector<char*> envp = pointersTo(variables);
    // We talk to the office through a pipe: should it be killed, a write to it has to fail, not
    // end this program. The office itself gets the default back before it starts.
    struct sigaction pipeAction {};
    if (sigaction(SIGPIPE, nullptr, &pipeAction) == 0 && pipeAction.sa_handler == SIG_DFL) {
        ::signal(SIGPIPE, SIG_IGN);
    }

    // The child reports a failed exec through this pipe; it closes unread when exec succeeds.
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        throw OfficeFailure("无法启动办公软件（" + programText + "）：" + std::strerror(errno));
    }
    const pid_t parent = getpid();
    const OwnIds ids{std::to_string(geteuid()) + " " + std::to_string(geteuid()) + " 1",
                     std::to_string(getegid()) + " " + std::to_string(getegid()) + " 1"};
    pid_ = fork();
    if (pid_ == 0) {
        becomeOffice(programText.c_str(), argv.data(), envp.data(), parent, errorPipe[1], ids);
    }
    const int forkError = errno;
    close(errorPipe[1]);
    if (pid_ < 0) {
        close(errorPipe[0]);
        ended_ = true;
        throw OfficeFailure("无法启动办公软件（" + programText + "）：" + std::strerror(forkError));
    }
    setpgid(pid_, pid_);
    int execError = 0;
    ssize_t got;
    while ((got = read(errorPipe[0], &execError, sizeof execError)) == -1 && errno == EINTR) {
    }
    close(errorPipe[0]);
    if (got == sizeof execError) {
        end();
        throw OfficeFailure("无法启动办公软件（" + programText + "）：" + std::strerror(execError));
    }
}

OfficeProcess::~OfficeProcess() {
    end();
}

std::optional<int> OfficeProcess::exitCode() {
    if (exitCode_ || ended_) {
        return exitCode_;
    }
    // Leaves the ended child unreaped, so that its process group cannot be reused before end().
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid_) {
        exitCode_ = info.si_code == CLD_EXITED ? info.si_status : -1;
    }
    return exitCode_;
}

void OfficeProcess::awaitEnd(std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!exitCode() && std::chrono::steady_clock::now() < deadline) {
        // An office quits in some tens of milliseconds: looked for often, it is not waited for
        // longer than it takes.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    end();
}

void OfficeProcess::kill() {
    if (!ended_) {
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
    }
}

void OfficeProcess::end() {
    if (ended_) {
        return;
    }
    kill();
    ended_ = true;
    while (waitpid(pid_, nullptr, 0) == -1 && errno == EINTR) {
    }
}

std::optional<std::uint64_t> OfficeProcess::residentMemory() const {
    if (ended_) {
        return std::nullopt;
    }
    // The office runs as this one process; the kernel counts its resident memory in kB.
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) {
            return std::uint64_t{std::strtoull(line.c_str() + 6, nullptr, 10)} * 1024;
        }
    }
    return std::nullopt;
}

std::optional<std::chrono::milliseconds> OfficeProcess::processorTime() const {
    if (ended_) {
        return std::nullopt;
    }
    // User and system time are the 14th and 15th fields, in clock ticks; the fields are counted
    // after the program's name, which may hold spaces and ends with the last ')'.
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    const std::string line{std::istreambuf_iterator<char>(stat), {}};
    const auto nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string skipped;
    for (int field = 3; field <= 13 && fields >> skipped; ++field) {
    }
    unsigned long long user = 0;
    unsigned long long system = 0;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (!(fields >> user >> system) || ticksPerSecond <= 0) {
        return std::nullopt;
    }
    return std::chrono::milliseconds((user + system) * 1000 /
                                     static_cast<unsigned long long>(ticksPerSecond));
}

std::vector<std::filesystem::path> OfficeProcess::socketFiles() const {
    if (ended_) {
        return {};
    }
    // The process's descriptors name its sockets by inode; the kernel's table of local sockets
    // gives the file each inode is bound to.
    std::set<std::string> inodes;
    std::error_code error;
    for (std::filesystem::directory_iterator fd("/proc/" + std::to_string(pid_) + "/fd", error),
         end;
         !error && fd != end; fd.increment(error)) {
        std::error_code unreadable;
        const std::string target = std::filesystem::read_symlink(fd->path(), unreadable).string();
        if (target.starts_with("socket:[") && target.ends_with("]")) {
            inodes.insert(target.substr(8, target.size() - 9));
        }
    }
    std::vector<std::filesystem::path> files;
    // Read in the office's network namespace, which holds its sockets.
    std::ifstream table("/proc/" + std::to_string(pid_) + "/net/unix");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, references, protocol, flags, type, state, inode, file;
        if (fields >> slot >> references >> protocol >> flags >> type >> state >> inode >> file &&
            file.starts_with('/') && inodes.contains(inode)) {
            files.emplace_back(file);
        }
    }
    return files;
}

std::vector<std::filesystem::path> officePipeFolders() {
    return {"/tmp", "/var/tmp"};
}

std::vector<std::filesystem::path> officePipeFiles(
    const std::string& name, const std::vector<std::filesystem::path>& folders) {
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path& folder : folders) {
        files.push_back(folder / ("OSL_PIPE_" + std::to_string(geteuid()) + "_" + name));
    }
    return files;
}

OfficePipe officePipe(const std::string& name, const OfficeProcess& office,
                      std::filesystem::path& where) {
    const uid_t user = geteuid();
    // The office's runtime puts its pipes into the first of these folders it can write to.
    for (const std::filesystem::path& file : officePipeFiles(name, officePipeFolders())) {
        const std::filesystem::path folder = file.parent_path();
        struct stat pipe {};
        if (lstat(file.c_str(), &pipe) != 0) {
            continue;
        }
        where = file;
        // Another user can neither remove nor replace our file in a folder that is sticky or
        // that only we and root may write to, so what is checked here is what is spoken to.
        struct stat place {};
        const bool guarded =
            lstat(folder.c_str(), &place) == 0 && S_ISDIR(place.st_mode) &&
            (place.st_uid == user || place.st_uid == 0) &&
            ((place.st_mode & S_ISVTX) != 0 || (place.st_mode & (S_IWGRP | S_IWOTH)) == 0);
        if (!guarded || !S_ISSOCK(pipe.st_mode) || pipe.st_uid != user) {
            return OfficePipe::foreign;
        }
        // Our office makes its pipes for us alone; a socket others may use is none of its own.
        if ((pipe.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
            return OfficePipe::open;
        }
        const auto bound = office.socketFiles();
        return std::find(bound.begin(), bound.end(), where) != bound.end() ? OfficePipe::ours
                                                                           : OfficePipe::absent;
    }
    return OfficePipe::absent;
}

std::filesystem::path userCacheFolder() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') {
        return cache;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return std::filesystem::path(home) / ".cache";
    }
    if (const passwd* user = getpwuid(getuid()); user != nullptr) {
        return std::filesystem::path(user->pw_dir) / ".cache";
    }
    return std::filesystem::temp_directory_path();
}

std::optional<FolderLock> FolderLock::take(const std::filesystem::path& folder, bool create) {
    const std::filesystem::path file = folder / "lock";
    const int descriptor =
        open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
    if (descriptor < 0) {
        return std::nullopt;
    }
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        close(descriptor);
        return std::nullopt;
    }
    return FolderLock(file, descriptor);
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : file_(std::move(other.file_)), handle_(std::exchange(other.handle_, -1)) {}

FolderLock::~FolderLock() {
    if (handle_ >= 0) {
        close(static_cast<int>(handle_));
    }
}

bool FolderLock::stillInPlace() const {
    struct stat locked {};
    struct stat named {};
    return fstat(static_cast<int>(handle_), &locked) == 0 && lstat(file_.c_str(), &named) == 0 &&
           locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

}  // namespace velmora
