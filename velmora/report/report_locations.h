#pragma once

#include <functional>
#include <string>
#include <vector>

#include "report/report_path.h"

namespace velmora {

// The folders the desktop names for the export. Paths are UTF-8, in the platform's form.
struct DesktopFolders {
    std::string programFolder;
    // Where shared data is looked up, the user's own folder first, then the system's.
    std::vector<std::string> dataFolders;
    std::string documentsFolder;
};

struct ReportLocations {
    std::string templateFile;
    std::string reportFolder;

    bool operator==(const ReportLocations&) const = default;
};

// Whether a file can be made in the folder, found out by making and removing one: on Windows
// neither the folder's attributes nor the C library tell what its access list allows.
bool canCreateFilesIn(const std::string& folder);

using FolderProbe = std::function<bool(const std::string& folder)>;

// A copied program folder that holds its template and can be written keeps everything beside
// the program; only then is the folder probed, and never when the program runs installed (with
// its uninstaller beside it), which writes nothing there even where it could. Otherwise the
// template is the first of the one beside the program, the user's and the system's
// "velmora/bg.doc" that exists in any form (the system's when none does), and the reports go to
// "Velmora" in the documents folder.
ReportLocations reportLocations(const DesktopFolders& folders,
                                const FolderProbe& canWrite = canCreateFilesIn,
                                Platform platform = hostPlatform);

}  // namespace velmora
