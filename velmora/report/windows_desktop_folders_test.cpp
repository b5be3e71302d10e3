// Under Wine: the folders Windows names for the export, and the rules for an installed and a
// copied program folder on them.
#include "report/windows_desktop_folders.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "system/system_text.h"
#include "system/utf8_path.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// A folder as the shell's older function names it, to hold the known folders against.
std::string shellFolder(int folder) {
    wchar_t path[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path))) {
        return "not named";
    }
    return utf8Text(path);
}

TEST(WindowsDesktopFolders, AreTheUsersAndTheMachinesOwn) {
    const DesktopFolders folders = windowsDesktopFolders("C:\\Program Files\\Velmora");
    EXPECT_EQ(folders.programFolder, "C:\\Program Files\\Velmora");
    EXPECT_EQ(folders.dataFolders, (std::vector<std::string>{shellFolder(CSIDL_LOCAL_APPDATA),
                                                             shellFolder(CSIDL_COMMON_APPDATA)}));
    EXPECT_EQ(folders.documentsFolder, shellFolder(CSIDL_PERSONAL));
    EXPECT_TRUE(fs::is_directory(fileSystemPath(folders.documentsFolder)));
}

struct FolderCase {
    const char* name;
    bool installed;  // the installer's uninstaller beside the program
    bool writable;
    bool reportsBesideProgram;
};

// A program folder under a Chinese name with the template in it, as an installer or a copy left it.
class WindowsReportLocations : public ::testing::TestWithParam<FolderCase> {
  protected:
    WindowsReportLocations() {
        fs::create_directories(programFolder());
        std::ofstream(programFolder() / "bg.doc") << "template";
        if (GetParam().installed) {
            std::ofstream(programFolder() / "Uninstall.exe") << "uninstaller";
        }
    }

    fs::path programFolder() const { return scratch.path() / u8"调频谐振"; }

    testing::ScratchFolder scratch;
};

TEST_P(WindowsReportLocations, TemplateBesideTheProgramReportsWhereTheRuleSays) {
    const FolderCase& c = GetParam();
    const std::string program = utf8Path(programFolder());
    const std::set<fs::path> before{fs::directory_iterator(programFolder()), {}};
    int probes = 0;
    const ReportLocations found =
        reportLocations(windowsDesktopFolders(program), [&](const std::string& folder) {
            ++probes;
            return c.writable && canCreateFilesIn(folder);
        });

    EXPECT_EQ(found.templateFile, program + "\\bg.doc");
    EXPECT_EQ(found.reportFolder, c.reportsBesideProgram
                                      ? program + "\\temp"
                                      : shellFolder(CSIDL_PERSONAL) + "\\Velmora");
    EXPECT_EQ(probes, c.installed ? 0 : 1);
    EXPECT_EQ((std::set<fs::path>{fs::directory_iterator(programFolder()), {}}), before);
}

INSTANTIATE_TEST_SUITE_P(InstalledOrCopied, WindowsReportLocations,
                         ::testing::Values(FolderCase{"installed", true, true, false},
                                           FolderCase{"portable", false, true, true},
                                           FolderCase{"portableReadOnly", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora
