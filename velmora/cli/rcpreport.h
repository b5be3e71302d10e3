#pragma once

#include <atomic>
#include <functional>
#include <ostream>
#include <span>
#include <string>

#include "record/test_record.h"
#include "report/files_in_progress.h"
#include "report/report_locations.h"
#include "report/report_session.h"
#include "report/report_writer.h"

namespace velmora {

// Exit statuses of rcpreport.
inline constexpr int batchOk = 0;
inline constexpr int batchSomeFailed = 1;
inline constexpr int batchCannotRun = 2;
inline constexpr int batchInterrupted = 130;  // 128 + SIGINT, as shells report it

// What rcpreport takes from the process it runs in.
struct BatchSetting {
    // The window's export's template and report folder; the program folder is probed for the
    // report folder only when one is wanted.
    std::function<ReportLocations(bool reportFolderWanted)> locations;
    OfficeStarter startOffice;
    const std::atomic<bool>* interrupted;  // raised by Ctrl+C and the like
    bool progressBar;                      // stderr is a terminal
    FilesInProgress* filesInProgress;      // what a second signal removes; may be null
};

// rcpreport's whole behaviour, with the arguments after the program name: one report per
// selected record of a backup file, all typed in one office session.
int runRcpreport(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                 const BatchSetting& setting);

}  // namespace velmora
