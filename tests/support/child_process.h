#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace velmora::testing {

// Sends a signal to one process a test started. A pid of 0 or below would reach the test's own
// process group (and with it the test runner) or every process, so it is never sent.
inline void signalProcess(pid_t process, int signal) {
    if (process > 0) {
        kill(process, signal);
    }
}

// The wait status of a child of this test once it has ended. A child still running after the
// patience is killed and reported as a failure, so that a hung program cannot hang the suite;
// its status then tells SIGKILL. A pid of 0 or below was never started: a failure, status -1.
inline int awaitChild(pid_t child, std::chrono::milliseconds patience) {
    if (child <= 0) {
        ADD_FAILURE() << "no process was started";
        return -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    for (pid_t ended; (ended = waitpid(child, &status, WNOHANG)) != child;) {
        if (ended < 0 && errno != EINTR) {
            ADD_FAILURE() << "process " << child << " is no child of this test";
            return -1;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "process " << child << " still ran after " << patience.count()
                          << " ms; killed";
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

// Reaps every child of this test, orphans it adopted as a subreaper included, waiting at most
// `patience` for those still running; true once none is left.
inline bool reapChildren(std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const pid_t ended = waitpid(-1, nullptr, WNOHANG);
        if (ended < 0 && errno != EINTR) {
            return errno == ECHILD;
        }
        if (ended == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

}  // namespace velmora::testing
