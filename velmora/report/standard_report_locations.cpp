#include "report/standard_report_locations.h"

#include <QDir>
#include <QStandardPaths>

#ifdef _WIN32
#include "report/windows_desktop_folders.h"
#endif

namespace velmora {
namespace {

std::string nativePath(const QString& path) {
    return QDir::toNativeSeparators(path).toStdString();
}

}  // namespace

ReportLocations standardReportLocations(const QString& programFolder, const FolderProbe& canWrite) {
#ifdef _WIN32
    return reportLocations(windowsDesktopFolders(nativePath(programFolder)), canWrite);
#else
    DesktopFolders folders;
    folders.programFolder = nativePath(programFolder);
    // The generic data folders name "velmora" themselves; the application's own data folder
    // would follow the executable's capitalised name.
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        folders.dataFolders.push_back(nativePath(data));
    }
    folders.documentsFolder =
        nativePath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    return reportLocations(folders, canWrite);
#endif
}

}  // namespace velmora
