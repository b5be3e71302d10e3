#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "office_automation.h"
#include "office_process.h"

extern char** environ;

namespace velmora {
namespace {

// Runs in the new child between fork and exec, so it makes async-signal-safe calls only.
[[noreturn]] void becomeOffice(const char* program, char* const argv[], pid_t parent,
                               int errorPipe) {
    // A group of its own: ending the group ends whatever the office starts in turn.
    setpgid(0, 0);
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
    execve(program, argv, environ);
    const int error = errno;
    (void)!write(firstOther, &error, sizeof error);
    _exit(127);
}

}  // namespace

OfficeProcess::OfficeProcess(const std::filesystem::path& program,
                             const std::vector<std::string>& arguments) {
    std::string programText = program.string();
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv{programText.data()};
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    // The child reports a failed exec through this pipe; it closes unread when exec succeeds.
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        throw OfficeFailure("无法启动办公软件（" + programText + "）：" + std::strerror(errno));
    }
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        becomeOffice(programText.c_str(), argv.data(), parent, errorPipe[1]);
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
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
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

}  // namespace velmora
