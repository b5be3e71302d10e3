#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <vector>

#include "cli/rcpreport.h"
#include "cli/rcpreport_process.h"

namespace velmora {
namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read and written by a signal handler");
FilesInProgress filesInProgress;

// The first signal asks the run to stop after the office call under way, which then cleans up;
// a second one removes the report in progress and ends the process at once (the office dies
// with it).
void onInterrupt(int) {
    if (interrupted.exchange(true)) {
        filesInProgress.removeAll();
        _exit(batchInterrupted);
    }
}

void catchInterrupts() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // The office's calls wait on a pipe; they go on waiting rather than fail.
    action.sa_flags = SA_RESTART;
    // A closed terminal (SIGHUP) ends the run as Ctrl+C does.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace

int rcpreportProcess(int argc, char* argv[], const OfficeStarter& startOffice) {
    catchInterrupts();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const BatchSetting setting{programReportLocations, startOffice, &interrupted,
                               ::isatty(STDERR_FILENO) == 1, &filesInProgress};
    return runRcpreport(args, std::cout, std::cerr, setting);
}

}  // namespace velmora
