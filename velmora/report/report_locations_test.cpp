/*
 * Checks reportLocations on real scratch folders: which template it picks, where the reports go,
 * and which folders the write probe is asked about. A recording lambda stands in for the probe, so
 * the table controls writability without touching permissions. An installed program is marked by
 * writing Uninstall.exe beside it. Single tests cover an entry at the template's name that is no
 * file, the Windows path form, and canCreateFilesIn leaving no probe file behind.
 */
#include "report/report_locations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "support/scratch_folder.h"

namespace velmora {
namespace {

// The three places a bg.doc can sit, in the order they are looked up.
enum Where { program, user, system };

struct LocationCase {
    const char* name;
    bool installed;  // the installer's uninstaller beside the program
    bool writable;
    std::vector<Where> templates;  // the folders that hold a bg.doc
    Where expectedTemplate;
    bool reportsBesideProgram;
};

// A program folder, a user's and a system's data folder, and a documents folder, all empty.
class ReportLocationsTable : public ::testing::TestWithParam<LocationCase> {
  protected:
    // The path reportLocations looks at for each place, given the DesktopFolders built in the
    // test: bin/bg.doc for the program, velmora/bg.doc under each data folder.
    std::filesystem::path templateIn(Where where) const {
        switch (where) {
            case program:
                return scratch.path() / "bin" / "bg.doc";
            case user:
                return scratch.path() / "home-data" / "velmora" / "bg.doc";
            case system:
                break;
        }
        // The system case breaks out of the switch so that every value ends in a return.
        return scratch.path() / "system-data" / "velmora" / "bg.doc";
    }

    testing::ScratchFolder scratch;
};

TEST_P(ReportLocationsTable, TakesTheFirstTemplateInLookupOrder) {
    const LocationCase& c = GetParam();
    std::filesystem::create_directories(scratch.path() / "bin");
    // The uninstaller beside the program is what marks the folder as installed.
    if (c.installed) {
        std::ofstream(scratch.path() / "bin" / "Uninstall.exe") << "uninstaller";
    }
    for (Where where : c.templates) {
        std::filesystem::create_directories(templateIn(where).parent_path());
        std::ofstream(templateIn(where)) << "template";
    }
    // The user's data folder comes before the system's, matching the lookup order reportLocations
    // walks.
    const DesktopFolders folders{
        (scratch.path() / "bin").string(),
        {(scratch.path() / "home-data").string(), (scratch.path() / "system-data").string()},
        (scratch.path() / "Documents").string()};

    std::vector<std::string> probed;
    // Records each folder the probe is asked about and answers the case's writability, so no file
    // is made in the scratch folders.
    const ReportLocations found = reportLocations(folders, [&](const std::string& folder) {
        probed.push_back(folder);
        return c.writable;
    });

    EXPECT_EQ(found.templateFile, templateIn(c.expectedTemplate).string());
    const auto expectedFolder = c.reportsBesideProgram ? scratch.path() / "bin" / "temp"
                                                       : scratch.path() / "Documents" / "Velmora";
    EXPECT_EQ(found.reportFolder, expectedFolder.string());
    // An installed program's folder, or one without a template, is never written to, not even
    // by the probe.
    const bool templateBeside =
        std::find(c.templates.begin(), c.templates.end(), program) != c.templates.end();
    // The probe runs only for a template beside a program not installed, since the earlier tests
    // in reportLocations short-circuit it away.
    EXPECT_EQ(probed, templateBeside && !c.installed
                          ? std::vector<std::string>{folders.programFolder}
                          : std::vector<std::string>{});
}

// Writable and portable keeps everything beside the program; read-only or installed keep the
// template there but send reports to Documents; without it the user's template beats the system's,
// and with none the system's place is named. Each instance takes the case's name.
INSTANTIATE_TEST_SUITE_P(
    LookupOrder, ReportLocationsTable,
    ::testing::Values(
        LocationCase{"portable", false, true, {program, user, system}, program, true},
        LocationCase{
            "readOnlyWithTemplateBeside", false, false, {program, user, system}, program, false},
        LocationCase{
            "installedInAWritableFolder", true, true, {program, user, system}, program, false},
        LocationCase{"writableFolderWithoutTemplate", false, true, {user, system}, user, false},
        LocationCase{"usersTemplateBeforeTheSystems", false, false, {user, system}, user, false},
        LocationCase{"systemsTemplate", false, false, {system}, system, false},
        LocationCase{"noTemplateNamesTheSystemsPlace", false, false, {}, system, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A template beside the program that is no file is still the one found, so that its refusal
// names it and not the system's template; the reports then go to the documents folder.
TEST(ReportLocations, EntryThatIsNoFileIsTheTemplateFoundThere) {
    testing::ScratchFolder scratch;
    const auto system = scratch.path() / "system-data" / "velmora" / "bg.doc";
    std::filesystem::create_directories(system.parent_path());
    std::ofstream(system) << "template";
    const DesktopFolders folders{(scratch.path() / "bin").string(),
                                 {(scratch.path() / "system-data").string()},
                                 (scratch.path() / "Documents").string()};
    const auto beside = scratch.path() / "bin" / "bg.doc";
    // bg.doc is made a folder: present but no regular file, so the portable branch is refused, yet
    // it is still found ahead of the system's template.
    std::filesystem::create_directories(beside);
    EXPECT_EQ(
        reportLocations(folders, [](const std::string&) { return true; }),
        (ReportLocations{beside.string(), (scratch.path() / "Documents" / "Velmora").string()}));
}

TEST(ReportLocations, InstalledFoldersInTheWindowsForm) {
    const DesktopFolders folders{"C:\\Program Files\\Velmora",
                                 {"C:\\Users\\op\\AppData\\Local", "C:\\ProgramData"},
                                 "C:\\Users\\op\\Documents"};
    // Nothing exists at these paths, so the system's data folder is named, and the real probe is
    // never reached because the program's bg.doc is no file.
    EXPECT_EQ(
        reportLocations(folders, canCreateFilesIn, Platform::windows),
        (ReportLocations{"C:\\ProgramData\\velmora\\bg.doc", "C:\\Users\\op\\Documents\\Velmora"}));
}

TEST(CanCreateFilesIn, ProbesAndLeavesNothingBehind) {
    testing::ScratchFolder scratch;
    EXPECT_TRUE(canCreateFilesIn(scratch.path().string()));
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
    // A folder that does not exist cannot take the probe file, so it reads as not writable.
    EXPECT_FALSE(canCreateFilesIn((scratch.path() / "missing").string()));
}

}  // namespace
}  // namespace velmora
