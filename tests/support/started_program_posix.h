#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/child_process.h"

namespace velmora::testing {

// The operator's interruptions of a program on a terminal: Ctrl+C, kill and a closed terminal.
inline std::vector<std::pair<std::string, int>> operatorInterruptions() {
    return {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
}

// Two interruptions of the operator that arrive as two, however close together.
inline std::pair<int, int> twoInterruptions() {
    return {SIGINT, SIGHUP};
}

class StartedProgram {
  public:
    // The arguments and the environment's values are UTF-8; `temporaryFolder`, when given, is the
    // program's.
    StartedProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& environment,
                   const std::filesystem::path& temporaryFolder, const std::filesystem::path& out,
                   const std::filesystem::path& err) {
        std::vector<std::string> texts{program.string()};
        texts.insert(texts.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& text : texts) {
            argv.push_back(text.data());
        }
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            if (!temporaryFolder.empty()) {
                setenv("TMPDIR", temporaryFolder.c_str(), 1);
            }
            for (const auto& [name, value] : environment) {
                setenv(name.c_str(), value.c_str(), 1);
            }
            dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
            dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    // Never left running by a test that failed before waiting for it.
    ~StartedProgram() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    void interrupt(int signal) const { signalProcess(pid_, signal); }

    // True once it has ended, waiting at most the patience; its status is then kept.
    bool endsWithin(std::chrono::milliseconds patience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (pid_ > 0) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            } else if (std::chrono::steady_clock::now() > deadline) {
                return false;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return true;
    }

    // Its exit status, or 128 and the signal that ended it. One still running after the
    // patience is killed and reported as a failure.
    int exitStatus(std::chrono::milliseconds patience) {
        if (pid_ > 0) {
            const int status = awaitChild(pid_, patience);
            pid_ = 0;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return status_;
    }

  private:
    pid_t pid_ = 0;
    int status_ = -1;
};

}  // namespace velmora::testing
