/*
 * Decides from the desktop's folders which template to read and where to write reports, and tests
 * a folder for write access by creating and removing a randomly named file in it.
 */
#include "report/report_locations.h"

#include <filesystem>
#include <random>

#include "report/new_file.h"
#include "system/program_installation.h"
#include "system/utf8_path.h"

namespace velmora {
namespace {

bool isFile(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(fileSystemPath(path), ignored);
}

// Anything under the name, a broken link or a pipe included: it is the template found there, to
// be refused naming it, never passed over for one further on.
bool isPresent(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(fileSystemPath(path), ignored));
}

}  // namespace

ReportLocations reportLocations(const DesktopFolders& folders, const FolderProbe& canWrite,
                                Platform platform) {
    const std::string besideProgram = templatePath(folders.programFolder, platform);
    // The portable case needs all three tests; canWrite comes last, so a program that runs
    // installed, or has no template file beside it, is never probed.
    if (!runsInstalled(folders.programFolder) && isFile(besideProgram) &&
        canWrite(folders.programFolder)) {
        return {besideProgram, reportFolder(folders.programFolder, platform)};
    }
    std::vector<std::string> candidates{besideProgram};
    for (const std::string& data : folders.dataFolders) {
        candidates.push_back(joinPath(joinPath(data, "velmora", platform), "bg.doc", platform));
    }
    // When nothing is present, the last candidate stands: the system's data folder's template, or
    // the one beside the program when no data folders are given.
    std::string templateFile = candidates.back();
    for (const std::string& candidate : candidates) {
        if (isPresent(candidate)) {
            templateFile = candidate;
            break;
        }
    }
    return {templateFile, joinPath(folders.documentsFolder, "Velmora", platform)};
}

bool canCreateFilesIn(const std::string& folder) {
    const std::string probe =
        joinPath(folder, ".velmora-probe-" + std::to_string(std::random_device()()), hostPlatform);
    // A nonzero error_code means the file could not be made, a missing folder or a name already
    // taken included, so the folder counts as not writable.
    if (createNewFile(probe)) {
        return false;
    }
    std::error_code ignored;
    std::filesystem::remove(fileSystemPath(probe), ignored);
    return true;
}

}  // namespace velmora
