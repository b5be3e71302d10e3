#include "manager/report_export.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <exception>

#include "report/standard_report_locations.h"

namespace velmora {
namespace {

// The wait cursor for as long as the export works; notices are shown with the normal one.
class BusyCursor {
  public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

void exportReport(int selectedIndex, const RecordTable& table, Toolkit& toolkit,
                  const OfficeStarter& startOffice, QWidget* parent, const QString& programFolder,
                  const Clock& now) {
    if (selectedIndex == -1) {
        toolkit.showNotice(parent, QStringLiteral("未选择要导出的试验记录！"));
        return;
    }
    QString report;
    try {
        const BusyCursor busy;
        const ReportLocations locations = standardReportLocations(programFolder);
        report =
            QString::fromStdString(writeReport(table.row(selectedIndex), locations.templateFile,
                                               locations.reportFolder, startOffice, now));
    } catch (const std::exception& failure) {
        toolkit.showNotice(parent,
                           QString::fromStdString(reportNotExportedMessage(failure.what())));
        return;
    }
    // The window may be gone by the time the opener tells its result.
    toolkit.openDocument(report, [&toolkit, parent = QPointer<QWidget>(parent), report] {
        toolkit.showNotice(parent, QStringLiteral("试验报告已保存为 %1，但无法打开它："
                                                  "没有找到能打开 Word 文档的程序。")
                                       .arg(report));
    });
}

}  // namespace velmora
