#pragma once

#include <QString>

#include "report/report_locations.h"

namespace velmora {

// The export's template and report folder for a program in programFolder, from the folders
// the desktop names for this user: Windows' known folders on Windows, QStandardPaths (XDG)
// elsewhere.
ReportLocations standardReportLocations(const QString& programFolder,
                                        const FolderProbe& canWrite = canCreateFilesIn);

}  // namespace velmora
