#include "report/report_batch.h"

#include <optional>
#include <stdexcept>

#include "report/report_session.h"
#include "report/report_writer.h"

namespace velmora {
namespace {

// Thrown between two of the office's steps when the batch is asked to stop.
struct Stopped {};

}  // namespace

ReportBatchOutcome writeReports(const ReportBatch& batch, std::span<const TestRecord> records) {
    ReportBatchOutcome outcome;
    ReportSession session(
        batch.templateFile, batch.folder, batch.startOffice, batch.pdf,
        [&batch] {
            if (batch.goOn && !batch.goOn()) {
                throw Stopped{};
            }
        },
        batch.filesInProgress);
    try {
        requireTemplate(batch.templateFile);
        prepareReportFolder(batch.folder);
        session.startOffice();
    } catch (const std::runtime_error& failure) {
        outcome.end = ReportBatchOutcome::End::notStarted;
        outcome.whyNotStarted = failure.what();
        return outcome;
    }
    if (batch.started) {
        batch.started();
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::vector<std::string> files;
        std::optional<std::string> failure;
        try {
            files = session.write(records[i]);
        } catch (const Stopped&) {
            // Between two office calls the office is sound: it quits as after a full batch and
            // keeps its profile for the next one.
            session.end();
            outcome.end = ReportBatchOutcome::End::stopped;
            return outcome;
        } catch (const OfficeFailure& officeFailure) {
            // Nothing is known of the office's state after its failure: the next report starts
            // a new one.
            session.dropOffice();
            failure = officeFailure.what();
        } catch (const std::exception& reportFailure) {
            // A report's own failure, or any other (a file system error), fails this report and
            // not the whole batch.
            failure = reportFailure.what();
        }
        if (failure) {
            ++outcome.failed;
            if (batch.failed) {
                batch.failed(i, *failure);
            }
        } else {
            ++outcome.written;
            if (batch.written) {
                batch.written(i, files);
            }
        }
    }
    session.end();
    return outcome;
}

}  // namespace velmora
