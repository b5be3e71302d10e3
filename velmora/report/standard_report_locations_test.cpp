/*
 * Checks the locations that standardReportLocations picks on XDG desktops, with the home folder
 * and the system data folder both placed in a scratch folder.
 */
#include "report/standard_report_locations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/scratch_folder.h"

namespace velmora {
namespace {

// A user whose home, configuration and the system's data folder lie in a scratch folder, and a
// program folder without a template, as an installed program's is.
class StandardReportLocations : public ::testing::Test {
  protected:
    // With XDG_DATA_HOME and XDG_CONFIG_HOME unset, the defaults come from HOME: ~/.local/share
    // and ~/.config.
    StandardReportLocations() {
        setenv("HOME", home().c_str(), 1);
        setenv("XDG_DATA_DIRS", system().c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::create_directories(scratch.path() / "bin");
    }

    std::filesystem::path home() const { return scratch.path() / "home"; }
    std::filesystem::path system() const { return scratch.path() / "system"; }

    ReportLocations found() const {
        return standardReportLocations(QString::fromStdString((scratch.path() / "bin").string()));
    }

    static void putTemplate(const std::filesystem::path& file) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "template";
    }

    testing::ScratchFolder scratch;
};

// The user's data folder comes before XDG_DATA_DIRS, so the user's template wins. Once it is
// removed, the system's template is found.
TEST_F(StandardReportLocations, UsersTemplateBeforeTheSystemsAndReportsInDocuments) {
    const auto users = home() / ".local" / "share" / "velmora" / "bg.doc";
    putTemplate(users);
    putTemplate(system() / "velmora" / "bg.doc");

    EXPECT_EQ(found().templateFile, users.string());
    EXPECT_EQ(found().reportFolder, (home() / "Documents" / "Velmora").string());

    std::filesystem::remove(users);
    EXPECT_EQ(found().templateFile, (system() / "velmora" / "bg.doc").string());
}

// The documents folder named in user-dirs.dirs, with $HOME expanded, replaces the default
// Documents.
TEST_F(StandardReportLocations, DocumentsFolderIsTheOneTheUserNamed) {
    std::filesystem::create_directories(home() / ".config");
    std::ofstream(home() / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n";
    EXPECT_EQ(found().reportFolder, (home() / "文档" / "Velmora").string());
}

}  // namespace
}  // namespace velmora
