#pragma once

#ifdef _WIN32

#include <string>

#include "report/report_locations.h"

namespace velmora {

// The folders Windows names for the export of a program in programFolder (UTF-8): a template of
// the user's own in %LOCALAPPDATA%, then one for every user of the machine in ProgramData, and the
// reports in the user's Documents.
DesktopFolders windowsDesktopFolders(const std::string& programFolder);

}  // namespace velmora

#endif
