/*
 * Starts an office program for one export on Windows inside a job that kills every process in it
 * once its last handle closes, and measures, ends and locks around it. The constructor builds the
 * command line and environment block, starts the program suspended, puts it into the job and only
 * then resumes it. end() terminates the job, waits for the process and closes both handles. Until
 * then exitCode(), residentMemory() and processorTime() read the process or the job. Pipe lookups
 * give nothing or `ours`, since a pipe here is no file, and FolderLock rests on a file opened
 * without sharing.
 */
#include <windows.h>

#include <cstddef>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <string>
#include <utility>
#include <vector>

#include "office/libreoffice/office_process.h"
#include "office/office_automation.h"
#include "system/process_memory.h"
#include "system/system_text.h"
#include "system/windows_command_line.h"

namespace velmora {
namespace {

// The entry must run past the name with '=' right after it, and the letters compare in upper case:
// "Path=C:\x" sets "PATH", while "PATHEXT=.exe" does not, as its fifth character is 'E', not '='.
bool sameName(std::wstring_view entry, const std::wstring& name) {
    if (entry.size() <= name.size() || entry[name.size()] != L'=') {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (std::towupper(entry[i]) != std::towupper(name[i])) {
            return false;
        }
    }
    return true;
}

// Our environment block with the variables set on top: "NAME=value" entries, each ended by a
// zero, and one more zero at the end. Names are compared without regard to case, as Windows does.
std::wstring environmentWith(const std::vector<std::pair<std::string, std::string>>& variables) {
    std::wstring block;
    if (wchar_t* ours = GetEnvironmentStringsW(); ours != nullptr) {
        // The block is a run of zero-ended entries closed by an empty one; each step skips an
        // entry and its zero.
        for (const wchar_t* entry = ours; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            const std::wstring_view text(entry);
            bool replaced = false;
            for (const auto& variable : variables) {
                // An entry naming any of the given variables is dropped, so the value appended
                // below is the only one the office sees.
                replaced = replaced || sameName(text, wideText(variable.first));
            }
            if (!replaced) {
                block.append(text).push_back(L'\0');
            }
        }
        FreeEnvironmentStringsW(ours);
    }
    for (const auto& [name, value] : variables) {
        block.append(wideText(name + "=" + value)).push_back(L'\0');
    }
    // The closing zero ends the block; CreateProcessW reads entries until it finds an empty one.
    block.push_back(L'\0');
    return block;
}

}  // namespace

OfficeProcess::OfficeProcess(const std::filesystem::path& program,
                             const std::vector<std::string>& arguments,
                             const std::vector<std::pair<std::string, std::string>>& environment) {
    std::wstring commandLine = windowsCommandLine(program, arguments);
    // A job that ends everything the office starts, also when this program dies first.
    job_ = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    std::wstring variables = environmentWith(environment);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // The job handle is closed here because the destructor does not run for an object whose
    // constructor throws.
    if (job_ == nullptr ||
        !CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                        variables.data(), nullptr, &startup, &started)) {
        ended_ = true;
        if (job_ != nullptr) {
            CloseHandle(job_);
        }
        throw OfficeFailure("无法启动办公软件（" + program.string() + "）。");
    }
    // Made suspended, the office runs no code before it is in the job, so whatever it starts falls
    // into the job too and ends with it.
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
    if (WaitForSingleObject(process_, 0) == WAIT_OBJECT_0 && GetExitCodeProcess(process_, &code)) {
        exitCode_ = static_cast<int>(code);
    }
    return exitCode_;
}

void OfficeProcess::awaitEnd(std::chrono::milliseconds patience) {
    // Returns at once when the process has already ended; a patience of 0 ms only looks.
    WaitForSingleObject(process_, static_cast<DWORD>(patience.count()));
    // An office that ended by itself keeps its exit code: it tells whether its profile is sound.
    exitCode();
    end();
}

void OfficeProcess::kill() {
    if (!ended_) {
        TerminateJobObject(job_, 1);
    }
}

void OfficeProcess::end() {
    if (ended_) {
        return;
    }
    kill();
    ended_ = true;
    // After the job is terminated this wait lasts only until the process is gone; the process
    // handle is closed first, then the job's.
    WaitForSingleObject(process_, INFINITE);
    CloseHandle(process_);
    CloseHandle(job_);
}

std::optional<std::uint64_t> OfficeProcess::residentMemory() const {
    if (ended_) {
        return std::nullopt;
    }
    // The office's launcher starts the office proper: every process of the job counts.
    constexpr DWORD mostProcesses = 64;
    // The list is a header followed by an array of ids; the buffer holds the header plus room for
    // 64 ids, counted in ULONG_PTR units so the ids start on a slot of their own.
    constexpr std::size_t idsAt = offsetof(JOBOBJECT_BASIC_PROCESS_ID_LIST, ProcessIdList);
    std::vector<ULONG_PTR> buffer(idsAt / sizeof(ULONG_PTR) + mostProcesses);
    auto* const list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
    if (QueryInformationJobObject(job_, JobObjectBasicProcessIdList, list,
                                  static_cast<DWORD>(buffer.size() * sizeof(ULONG_PTR)),
                                  nullptr) == 0) {
        return std::nullopt;
    }
    const ULONG_PTR* const ids = buffer.data() + idsAt / sizeof(ULONG_PTR);
    std::uint64_t total = 0;
    // The count is also capped at 64, so a job that reports more processes never reads past the
    // buffer.
    for (DWORD i = 0; i < list->NumberOfProcessIdsInList && i < mostProcesses; ++i) {
        const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ,
                                           FALSE, static_cast<DWORD>(ids[i]));
        if (process != nullptr) {
            // A process that has ended or cannot be read adds zero instead of failing the whole
            // sum.
            total += workingSetOf(process).value_or(0);
            CloseHandle(process);
        }
    }
    return total;
}

std::optional<std::chrono::milliseconds> OfficeProcess::processorTime() const {
    if (ended_) {
        return std::nullopt;
    }
    // The job counts the time of every process in it, in units of 100 ns.
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &accounting,
                                  sizeof accounting, nullptr) == 0) {
        return std::nullopt;
    }
    // For example, 15,000,000 units of user time and 5,000,000 of kernel time give 20,000,000 /
    // 10,000 = 2000 ms.
    return std::chrono::milliseconds(
        (accounting.TotalUserTime.QuadPart + accounting.TotalKernelTime.QuadPart) / 10000);
}

std::vector<std::filesystem::path> OfficeProcess::socketFiles() const {
    return {};
}

std::vector<std::filesystem::path> officePipeFolders() {
    return {};
}

std::vector<std::filesystem::path> officePipeFiles(const std::string&,
                                                   const std::vector<std::filesystem::path>&) {
    return {};
}

OfficePipe officePipe(const std::string&, const OfficeProcess&, std::filesystem::path&) {
    return OfficePipe::ours;
}

std::filesystem::path userCacheFolder() {
    if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local != nullptr && local[0] != L'\0') {
        return local;
    }
    return std::filesystem::temp_directory_path();
}

std::optional<FolderLock> FolderLock::take(const std::filesystem::path& folder, bool create) {
    const std::filesystem::path file = folder / "lock";
    // Opened without sharing: no one else opens the file while we hold it.
    const HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                    create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    return FolderLock(file, reinterpret_cast<std::intptr_t>(handle));
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : file_(std::move(other.file_)), handle_(std::exchange(other.handle_, -1)) {}

FolderLock::~FolderLock() {
    // -1 marks a lock that was moved from, whose handle now belongs to the other object.
    if (handle_ != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
    }
}

bool FolderLock::stillInPlace() const {
    // A file held open without sharing cannot be removed.
    return true;
}

}  // namespace velmora
