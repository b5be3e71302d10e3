#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "system/system_text.h"
#include "system/windows_command_line.h"

namespace velmora::testing {

inline bool underWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The operator's interruptions of a program in a console that a test can send. Wine carries Ctrl+C
// alone to a group of processes, not Ctrl+Break.
inline std::vector<std::pair<std::string, int>> operatorInterruptions() {
    std::vector<std::pair<std::string, int>> interruptions{{"Ctrl+C", CTRL_C_EVENT}};
    if (!underWine()) {
        interruptions.emplace_back("Ctrl+Break", CTRL_BREAK_EVENT);
    }
    return interruptions;
}

// Two Ctrl+C sent at once may reach the program as one under Wine (a signal of Unix each), so
// the test sends the second until the program ends.
inline std::pair<int, int> twoInterruptions() {
    return {CTRL_C_EVENT, CTRL_C_EVENT};
}

// Console events reach only processes of the sender's console: the test takes one of its own when
// it has none (as under Wine, or run by a service), once, and ignores Ctrl+C itself.
inline void shareAConsoleWithPrograms() {
    static const bool shared = [] {
        if (GetConsoleWindow() == nullptr) {
            FreeConsole();
            AllocConsole();
        }
        return SetConsoleCtrlHandler(nullptr, TRUE) != 0;
    }();
    (void)shared;
}

class StartedProgram {
  public:
    // The arguments and the environment's values are UTF-8; `temporaryFolder`, when given, is the
    // program's. The program runs in a process group of its own, in the test's console.
    StartedProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                   std::map<std::string, std::string> environment,
                   const std::filesystem::path& temporaryFolder, const std::filesystem::path& out,
                   const std::filesystem::path& err) {
        shareAConsoleWithPrograms();
        std::wstring commandLine = windowsCommandLine(program, args);
        if (!temporaryFolder.empty()) {
            const std::u8string folder = temporaryFolder.u8string();
            environment["TMP"] = environment["TEMP"] = std::string(folder.begin(), folder.end());
        }
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        const auto outputFile = [&inherited](const std::filesystem::path& file) {
            return CreateFileW(file.wstring().c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        };
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = INVALID_HANDLE_VALUE;
        startup.hStdOutput = outputFile(out);
        startup.hStdError = outputFile(err);
        // The program inherits the test's environment with these values, which the test keeps
        // only while it starts the program.
        std::vector<std::pair<std::wstring, std::optional<std::wstring>>> kept;
        for (const auto& [name, value] : environment) {
            const std::wstring wideName = wideText(name);
            std::wstring before(32767, L'\0');
            const DWORD length =
                GetEnvironmentVariableW(wideName.c_str(), before.data(), before.size());
            before.resize(length);
            kept.emplace_back(wideName, length == 0 ? std::nullopt : std::optional(before));
            SetEnvironmentVariableW(wideName.c_str(), wideText(value).c_str());
        }
        PROCESS_INFORMATION started{};
        if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                           CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &started) != 0) {
            CloseHandle(started.hThread);
            process_ = started.hProcess;
            processId_ = started.dwProcessId;
        } else {
            ADD_FAILURE() << "cannot start " << program << ": error " << GetLastError();
        }
        for (const auto& [name, value] : kept) {
            SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
        }
        CloseHandle(startup.hStdOutput);
        CloseHandle(startup.hStdError);
    }
    // Never left running by a test that failed before waiting for it.
    ~StartedProgram() {
        if (process_ != nullptr) {
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, 30000);
            CloseHandle(process_);
        }
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // A console event to the program's process group, never to the test's own.
    void interrupt(int event) const {
        if (processId_ != 0) {
            GenerateConsoleCtrlEvent(static_cast<DWORD>(event), processId_);
        }
    }

    // True once it has ended, waiting at most the patience.
    bool endsWithin(std::chrono::milliseconds patience) const {
        return process_ == nullptr ||
               WaitForSingleObject(process_, static_cast<DWORD>(patience.count())) == WAIT_OBJECT_0;
    }

    // Its exit status. One still running after the patience is ended and reported as a failure.
    int exitStatus(std::chrono::milliseconds patience) {
        if (process_ == nullptr) {
            return -1;
        }
        if (!endsWithin(patience)) {
            ADD_FAILURE() << "process " << processId_ << " still ran after " << patience.count()
                          << " ms; ended";
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, 30000);
        }
        DWORD status = 0;
        GetExitCodeProcess(process_, &status);
        return static_cast<int>(status);
    }

  private:
    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
};

}  // namespace velmora::testing
