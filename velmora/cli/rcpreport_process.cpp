/*
 * Finds the report template and the report folder for a run, starting from the executable's
 * folder, or from the current folder when that folder comes back empty.
 */
#include "cli/rcpreport_process.h"

#include <QString>
#include <filesystem>

#include "report/standard_report_locations.h"
#include "system/program_folder.h"
#include "system/utf8_path.h"

namespace velmora {

ReportLocations programReportLocations(bool reportFolderWanted) {
    const std::filesystem::path folder = programFolder();
    const QString programFolder =
        QString::fromStdString(utf8Path(folder.empty() ? std::filesystem::current_path() : folder));
    // When no report folder is wanted, the call passes a predicate that returns false for every
    // string.
    return reportFolderWanted
               ? standardReportLocations(programFolder)
               : standardReportLocations(programFolder, [](const std::string&) { return false; });
}

}  // namespace velmora
