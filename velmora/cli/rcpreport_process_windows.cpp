#include <windows.h>

#include <atomic>
#include <iostream>
#include <vector>

#include "cli/rcpreport.h"
#include "cli/rcpreport_process.h"
#include "cli/utf8_console_output.h"
#include "system/system_text.h"

namespace velmora {
namespace {

std::atomic<bool> interrupted{false};
FilesInProgress filesInProgress;
// The run's console output, for the console's code page to be given back however the run ends.
Utf8ConsoleOutput* consoleOutput = nullptr;

// Windows ends a process whose console is closed five seconds after telling it, whatever it
// does; the run gets most of that to end the office as after Ctrl+C.
constexpr DWORD closingConsoleGrace = 4000;

// Removes the report in progress and ends the process, without waiting for the office call under
// way. LibreOffice's job ends with the process; Word and WPS quit once COM finds their client
// gone.
[[noreturn]] void endAtOnce() {
    filesInProgress.removeAll();
    if (consoleOutput != nullptr) {
        consoleOutput->restore();
    }
    TerminateProcess(GetCurrentProcess(), batchInterrupted);
    for (;;) {
        Sleep(INFINITE);
    }
}

// Runs on a thread of its own for each event. The first asks the run to stop after the office
// call under way, which then cleans up; a second ends the process at once.
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (interrupted.exchange(true)) {
        endAtOnce();
    }
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        return TRUE;
    }
    // The console is closing: the process ends as this handler returns. Until the grace runs
    // out, the run may end on its own, which ends the process with it.
    Sleep(closingConsoleGrace);
    endAtOnce();
}

void catchInterrupts() {
    // A process started in a group of its own begins with Ctrl+C ignored; the run takes it as a
    // Linux one takes SIGINT, however it was started.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

// A console on stderr that draws the progress bar's terminal sequences, while the object lives;
// a console that cannot (before Windows 10) gets the lines a log gets.
class ProgressConsole {
  public:
    ProgressConsole() : stderr_(GetStdHandle(STD_ERROR_HANDLE)) {
        if (GetConsoleMode(stderr_, &mode_) != 0 &&
            SetConsoleMode(stderr_, mode_ | ENABLE_PROCESSED_OUTPUT |
                                        ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
            terminal_ = true;
        }
    }
    ~ProgressConsole() {
        if (terminal_) {
            SetConsoleMode(stderr_, mode_);
        }
    }
    ProgressConsole(const ProgressConsole&) = delete;
    ProgressConsole& operator=(const ProgressConsole&) = delete;

    bool terminal() const { return terminal_; }

  private:
    HANDLE stderr_;
    DWORD mode_ = 0;
    bool terminal_ = false;
};

}  // namespace

int rcpreportProcess(int argc, wchar_t* argv[], const OfficeStarter& startOffice) {
    const std::vector<std::string> args = utf8Arguments(argc, argv);
    static Utf8ConsoleOutput output;
    consoleOutput = &output;
    const ProgressConsole progressConsole;
    catchInterrupts();
    // Word is driven through COM from this thread: the office's start sets up its apartment here.
    const BatchSetting setting{programReportLocations, startOffice, &interrupted,
                               progressConsole.terminal(), &filesInProgress};
    const int status = runRcpreport(args, std::cout, std::cerr, setting);
    std::cout.flush();
    return status;
}

}  // namespace velmora
