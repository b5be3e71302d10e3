/*
 * Runs writeReports over the records and turns its outcome into a notice. done counts the records
 * finished, whether written or failed. goOn passes done to the progress box, whose answer lets the
 * batch continue or stop. Failures are collected as lines named by each record's report name. A
 * batch that never started gives only its reason, with no failure list.
 */
#include "archive_window/report_export_command.h"

#include <QDir>
#include <QStringList>

#include "desktop/toolkit.h"
#include "report/report_batch.h"
#include "report/report_failure.h"
#include "report/report_session.h"

namespace velmora {

FailureNotice exportRecordReports(const std::vector<TestRecord>& records,
                                  const ReportLocations& reports, const OfficeStarter& startOffice,
                                  ProgressBox& progress) {
    QStringList problems;
    int done = 0;
    const ReportBatch batch{
        .templateFile = reports.templateFile,
        .folder = reports.reportFolder,
        .startOffice = startOffice,
        .goOn = [&progress, &done] { return progress.advance(done); },
        .written = [&done](
                       std::size_t record,
                       const std::vector<std::string>&) { done = static_cast<int>(record) + 1; },
        .failed =
            [&done, &problems, &records](std::size_t record, const std::string& failure) {
                problems << QString::fromStdString(testReportName(records[record])) +
                                QStringLiteral("：") + QString::fromStdString(failure);
                // Failed records advance progress too, so the bar reaches its end even when every
                // report fails.
                done = static_cast<int>(record) + 1;
            },
    };
    const ReportBatchOutcome outcome = writeReports(batch, records);
    if (outcome.end == ReportBatchOutcome::End::notStarted) {
        return {QString::fromStdString(reportNotExportedMessage(outcome.whyNotStarted)), {}};
    }
    QString report =
        QStringLiteral("导出了 %1 份试验报告，保存在 %2")
            .arg(outcome.written)
            .arg(QDir::toNativeSeparators(QString::fromStdString(reports.reportFolder)));
    if (outcome.end == ReportBatchOutcome::End::stopped) {
        report += QStringLiteral("\n已取消：其余的报告没有导出。");
    }
    // This heading appears only with failures, and failureNotice lists them right after it.
    if (!problems.isEmpty()) {
        report += QStringLiteral("\n没有导出的报告：");
    }
    return failureNotice(report, problems);
}

}  // namespace velmora
