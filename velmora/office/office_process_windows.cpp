/*
 * Starts an office program on Windows inside a job object, and ends it and everything it started
 * once the export is done. The constructor quotes each argument into one command line, creates the
 * process suspended, puts it in the job and only then resumes it. exitCode polls without blocking,
 * and awaitEnd waits up to the given patience before calling end. end terminates the job, waits
 * for the process and closes both handles; ended_ makes end run once and turns kill into a no-op
 * after it.
 */
#include <windows.h>

#include <cstdlib>
#include <string>

#include "office_automation.h"
#include "office_process.h"
#include "windows_text.h"

namespace velmora {
namespace {

// One argument of a command line, quoted so that the program's start-up code reads it back
// unchanged: backslashes count only before a quote.
std::wstring quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // A quote gets its preceding backslashes doubled plus one more to escape it, so a\"b
        // becomes a\\\"b; backslashes before any other character stay as they are.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

}  // namespace

OfficeProcess::OfficeProcess(const std::filesystem::path& program,
                             const std::vector<std::string>& arguments) {
    // The program is also the first argument of the command line, quoted in case its path holds
    // spaces.
    std::wstring commandLine = quoted(program.wstring());
    for (const std::string& argument : arguments) {
        commandLine += L" " + quoted(wideText(argument));
    }
    // A job that ends everything the office starts, also when this program dies first.
    job_ = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // Closing the last handle to the job, including when this process dies, terminates every
    // process in it.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // Starting suspended puts the process in the job before it runs, so any process it starts
    // lands in the job as well.
    if (job_ == nullptr || !CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr,
                                           nullptr, FALSE, CREATE_SUSPENDED | CREATE_NO_WINDOW,
                                           nullptr, nullptr, &startup, &started)) {
        ended_ = true;
        if (job_ != nullptr) {
            CloseHandle(job_);
        }
        throw OfficeFailure("无法启动办公软件（" + program.string() + "）。");
    }
    AssignProcessToJobObject(job_, started.hProcess);
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    process_ = started.hProcess;
}

OfficeProcess::~OfficeProcess() {
    end();
}

std::optional<int> OfficeProcess::exitCode() {
    if (exitCode_ || ended_) {
        return exitCode_;
    }
    DWORD code = 0;
    // A zero timeout makes this a non-blocking check, and the exit code is read only once the
    // process has ended.
    if (WaitForSingleObject(process_, 0) == WAIT_OBJECT_0 && GetExitCodeProcess(process_, &code)) {
        exitCode_ = static_cast<int>(code);
    }
    return exitCode_;
}

void OfficeProcess::awaitEnd(std::chrono::milliseconds patience) {
    // Returns early if the process ends first; end then terminates whatever is still left in the
    // job.
    WaitForSingleObject(process_, static_cast<DWORD>(patience.count()));
    end();
}

void OfficeProcess::kill() {
    if (!ended_) {
        // Touches only the job handle, which end closes only after setting ended_.
        TerminateJobObject(job_, 1);
    }
}

void OfficeProcess::end() {
    if (ended_) {
        return;
    }
    kill();
    ended_ = true;
    // Terminating the job makes this wait short; the handles are closed only after the process is
    // gone.
    WaitForSingleObject(process_, INFINITE);
    CloseHandle(process_);
    CloseHandle(job_);
}

std::filesystem::path userCacheFolder() {
    // The variable is used only when it is set and non-empty; otherwise the temporary folder is
    // used.
    if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local != nullptr && local[0] != L'\0') {
        return local;
    }
    return std::filesystem::temp_directory_path();
}

}  // namespace velmora
