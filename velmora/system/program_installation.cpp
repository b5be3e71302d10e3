/*
 * Tells an installed program from a copied one by whether the uninstaller is in its folder; a
 * failed check counts as not installed.
 */
#include "system/program_installation.h"

#include <filesystem>

#include "system/utf8_path.h"

namespace velmora {

bool runsInstalled(const std::string& programFolder) {
    std::error_code ignored;
    return std::filesystem::exists(fileSystemPath(programFolder) / uninstallerName, ignored);
}

}  // namespace velmora
