#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

// An office program started as a child of ours for one export. Whatever happens, the process
// and anything it started are ended and reaped when the object goes, so none outlives the export.
class OfficeProcess {
  public:
    // The environment is ours with the given variables set on top. Throws OfficeFailure when the
    // program cannot be started.
    OfficeProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const std::vector<std::pair<std::string, std::string>>& environment = {});
    ~OfficeProcess();

    OfficeProcess(const OfficeProcess&) = delete;
    OfficeProcess& operator=(const OfficeProcess&) = delete;

    // Nothing while the process runs; its exit code once it has ended by itself (-1 when a
    // signal ended it).
    std::optional<int> exitCode();
    // Gives the process the time to end by itself, then ends it.
    void awaitEnd(std::chrono::milliseconds patience);
    // Ends the process and all it started at once, without reaping it: the one call that may come
    // from another thread, for an office that stopped answering.
    void kill();
    // The memory the process and all it started hold in RAM, in bytes; nothing once it has ended
    // or when the system does not tell.
    std::optional<std::uint64_t> residentMemory() const;
    // The processor time the process and all it started have used so far; nothing once it has
    // ended or when the system does not tell. Unlike the time on the clock, a busy machine does
    // not stretch it.
    std::optional<std::chrono::milliseconds> processorTime() const;
    // The files of the local sockets the process has open, its pipes among them: they stay behind
    // when the process is killed. None on Windows, where pipes go with the process.
    std::vector<std::filesystem::path> socketFiles() const;

  private:
    void end();

#ifdef _WIN32
    void* job_ = nullptr;
    void* process_ = nullptr;
#else
    int pid_ = -1;
#endif
    bool ended_ = false;
    std::optional<int> exitCode_;
};

// What lies where an office listens on the pipe of the given name.
enum class OfficePipe {
    absent,   // nothing yet: the office has not opened it
    ours,     // a socket of our user that our office listens on, in a folder no one else can change
    foreign,  // a file of another user, or in a folder others may change: never to be spoken to
    open,     // a socket of our user that others may connect to: never to be spoken to
};
// The folders where the office's runtime puts its pipes: /tmp, or /var/tmp where /tmp cannot be
// written. None on Windows, where a pipe is no file.
std::vector<std::filesystem::path> officePipeFolders();
// The files the office's runtime makes for a pipe of the name in each of the folders.
std::vector<std::filesystem::path> officePipeFiles(
    const std::string& name, const std::vector<std::filesystem::path>& folders);

// Where the office's pipe of the name lies and whether it may be spoken to. Always `ours` on
// Windows, where the pipe is no file.
OfficePipe officePipe(const std::string& name, const OfficeProcess& office,
                      std::filesystem::path& where);

// The per-user folder for files that may be thrown away (the XDG cache folder on Linux).
std::filesystem::path userCacheFolder();

// Marks a folder as in use for as long as the object lives: an exclusive lock on a file in the
// folder, which the system lets go whenever the holder ends, killed or not, whatever process
// namespace or machine it runs in.
class FolderLock {
  public:
    // Takes the folder's lock, making its lock file when `create`; nothing when the lock is held
    // already or the lock file is missing.
    static std::optional<FolderLock> take(const std::filesystem::path& folder, bool create);
    // The lock file stays where it is; only the lock goes.
    ~FolderLock();
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&&) = delete;
    FolderLock(const FolderLock&) = delete;

    // Whether the lock file is still the one locked: a cleanup may have removed the folder
    // just before the lock was taken.
    bool stillInPlace() const;

  private:
    FolderLock(const std::filesystem::path& file, std::intptr_t handle)
        : file_(file), handle_(handle) {}

    std::filesystem::path file_;
    std::intptr_t handle_ = -1;
};

}  // namespace velmora
