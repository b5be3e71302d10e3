#pragma once

#include <QString>

#include "desktop/toolkit.h"
#include "record/test_record.h"
#include "report/report_writer.h"

class QWidget;

namespace velmora {

// The main window's "导出试验报告": types the selected record (-1 for none) into the report
// template, saves it under its time stamp in the report folder (both beside the program in a
// copied program folder, otherwise as standardReportLocations finds them) and hands it to the
// desktop's opener. A missing selection or any failure is told in a notice
// over parent; nothing but a new report file is ever left behind.
void exportReport(int selectedIndex, const RecordTable& table, Toolkit& toolkit,
                  const OfficeStarter& startOffice, QWidget* parent, const QString& programFolder,
                  const Clock& now = currentLocalTime);

}  // namespace velmora
