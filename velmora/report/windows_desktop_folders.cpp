/*
 * Gathers the folders for a program in programFolder from Windows' known folders: the local and
 * shared data folders in that order, each only when Windows names it, then Documents.
 */
#include "report/windows_desktop_folders.h"

#include "system/known_folders.h"

namespace velmora {

DesktopFolders windowsDesktopFolders(const std::string& programFolder) {
    DesktopFolders folders;
    folders.programFolder = programFolder;
    for (const KnownFolder data : {KnownFolder::localAppData, KnownFolder::programData}) {
        if (std::string path = knownFolderPath(data); !path.empty()) {
            folders.dataFolders.push_back(std::move(path));
        }
    }
    folders.documentsFolder = knownFolderPath(KnownFolder::documents);
    return folders;
}

}  // namespace velmora
