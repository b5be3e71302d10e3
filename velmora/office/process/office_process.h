#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "office/process/office_profile_rules.h"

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

// The per-user folder for files that may be thrown away (the XDG cache folder on Linux).
std::filesystem::path userCacheFolder();

// This program's process.
ProcessIdentity currentProcess();
// The start time of the running process with the id; nothing when no process with it runs.
std::optional<std::uint64_t> processStart(std::uint64_t id);

}  // namespace velmora
