#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "office/libreoffice/office_process.h"

namespace velmora {

// The LibreOffice user profile of one export, with the office's temporary folder and the record of
// its pipes, in a folder of its own under the user's cache folder, for the user alone, that is
// thrown away with the export. The profile starts as a copy of the one an earlier export kept,
// which spares the office its first-start set-up and the restart that follows it.
//
// The folder has a random name and holds a lock for the export's life. Whatever an export that
// has ended left behind (its folder, the office's temporary files and pipes) goes when the next
// export starts, so an office killed with its program leaves nothing for long; an export whose
// lock is held, in whatever process namespace or on whatever machine sharing the folder, is
// left alone.
class OfficeProfile {
  public:
    // Throws OfficeFailure when the folder cannot be made.
    explicit OfficeProfile(const std::filesystem::path& officeProgram);
    // Call it once the office has ended.
    ~OfficeProfile();

    OfficeProfile(const OfficeProfile&) = delete;
    OfficeProfile& operator=(const OfficeProfile&) = delete;

    // Unique among the exports, and not to be guessed.
    const std::string& name() const { return name_; }
    // The name of the office's pipe, unique and not to be guessed either, but unlike the folder's
    // name seen by every user.
    const std::string& pipeName() const { return pipeName_; }
    std::filesystem::path folder() const { return exportFolder_ / "profile"; }
    // Where the office saves the documents of the export.
    std::filesystem::path saveFolder() const { return exportFolder_ / "save"; }
    // The variables that send the office's temporary files into the export's folder.
    std::vector<std::pair<std::string, std::string>> environment() const;

    // Notes the name of a pipe the office is to open, before it starts: should the office be
    // killed before its pipes are recorded, the next export still finds it by the name.
    void notePipeName(const std::string& name);
    // Notes the office's pipes, which would outlive an office that is killed.
    void recordPipes(const std::vector<std::filesystem::path>& pipes);
    // Tells how much the office's start cost: its processor time, or where that cannot be told
    // the time until it answered. A kept profile that made it cost far more than usual three
    // starts in a row is thrown away: the next export makes a new one.
    void started(std::chrono::milliseconds startTime);
    // The export went well and the office has ended by itself, so the profile is complete and
    // sound: it is kept for later exports, unless one is kept already.
    void keep();
    // The office itself failed: it did not start, stopped answering, broke off a call or did not
    // end by itself. The kept profile it started from is thrown away when the export ends, unless
    // the profile's disk is full. Failures outside the office (a template without a bookmark, a
    // full report folder) leave the kept profile alone.
    void officeFailed();

  private:
    void discardKeptProfile() const;

    std::string name_;
    std::string pipeName_;
    std::vector<std::string> pipeNames_;
    std::filesystem::path exportFolder_;
    std::optional<FolderLock> lock_;
    std::filesystem::path kept_;
    std::filesystem::path startTimes_;
    std::vector<std::filesystem::path> pipes_;
    bool fromKeptProfile_ = false;
    bool startWasSuspect_ = false;
    bool officeFailed_ = false;
};

}  // namespace velmora
