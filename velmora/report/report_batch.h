#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "office/office_automation.h"
#include "record/test_record.h"
#include "report/files_in_progress.h"

namespace velmora {

// A batch of reports, one per record, typed in one office session into one folder.
struct ReportBatch {
    std::string templateFile;
    std::string folder;
    OfficeStarter startOffice;
    bool pdf = false;  // each report also as PDF
    // Asked between two of the office's steps; false ends the batch there, leaving out the
    // report in progress.
    std::function<bool()> goOn = {};
    // Where a signal handler finds the files of the report in progress; may be null.
    FilesInProgress* filesInProgress = nullptr;
    // Told once the office has started, before the first record.
    std::function<void()> started = {};
    // Told after each record, in order: the files of its report, or why it has none (worded for
    // the operator).
    std::function<void(std::size_t record, const std::vector<std::string>& files)> written = {};
    std::function<void(std::size_t record, const std::string& failure)> failed = {};
};

struct ReportBatchOutcome {
    enum class End {
        finished,    // every record was tried
        notStarted,  // no record was tried: `whyNotStarted` tells the operator why
        stopped,     // `goOn` said no
    };
    End end = End::finished;
    std::string whyNotStarted;
    int written = 0;
    int failed = 0;
};

// Checks the template and the report folder and starts the office before the first record, so
// that a batch that cannot run tries nothing and says so once. A report that fails is told and
// the batch goes on with the next, in a new office when the office failed. The office is ended
// however the batch ends.
ReportBatchOutcome writeReports(const ReportBatch& batch, std::span<const TestRecord> records);

}  // namespace velmora
