/*
 * Tests OfficeProfile against a cache folder of the test's own. The fixture points XDG_CACHE_HOME
 * at a scratch folder, creates profile folders with back-dated modification times, and lists what
 * the cache holds. One test checks which profiles a new export removes, keeps or copies, and that
 * its own folder goes with it. The other checks that a folder that cannot be made surfaces as an
 * OfficeFailure naming the export.
 */
#include "office_profile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "office_automation.h"
#include "scratch_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// A user cache folder of the test's own, and an office program that is not installed anywhere, so
// that the kept profile is the one named for no version.
class ProfileFolders : public ::testing::Test {
  protected:
    // Overwrites any existing value, so userCacheFolder resolves to the scratch folder as long as
    // its path is absolute.
    ProfileFolders() { setenv("XDG_CACHE_HOME", scratch.path().c_str(), 1); }
    ~ProfileFolders() override { unsetenv("XDG_CACHE_HOME"); }

    fs::path profiles() const { return scratch.path() / "velmora"; }

    void makeProfile(const std::string& name, std::chrono::hours age) {
        fs::create_directories(profiles() / name / "user");
        // The time is set after the "user" subfolder exists, because creating it would otherwise
        // refresh the folder's modification time.
        fs::last_write_time(profiles() / name, fs::file_time_type::clock::now() - age);
    }

    std::vector<std::string> profileNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(profiles())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    const fs::path officeProgram = "/nowhere/program/soffice.bin";
    testing::ScratchFolder scratch;
};

TEST_F(ProfileFolders, ProfilesOfExportsThatNeverEndedGoWhenTheNextStarts) {
    // 48 hours is past the 24-hour cutoff, so this one goes. The one just made stays, and the
    // year-old one stays because it is the kept profile when no version is found.
    makeProfile("velmora-3-killed-long-ago", std::chrono::hours(48));
    makeProfile("velmora-7-running-now", std::chrono::hours(0));
    makeProfile("libreoffice-profile", std::chrono::hours(24 * 365));
    {
        const OfficeProfile profile(officeProgram, "velmora-8-new");
        EXPECT_THAT(profileNames(), UnorderedElementsAre("velmora-7-running-now", "velmora-8-new",
                                                         "libreoffice-profile"));
        // A fresh profile with no version gets no "user" folder, so one here can only have come
        // from the kept profile.
        EXPECT_TRUE(fs::is_directory(profile.folder() / "user")) << "not copied from the kept one";
    }
    // The destructor has removed the new export's folder.
    EXPECT_THAT(profileNames(),
                UnorderedElementsAre("velmora-7-running-now", "libreoffice-profile"));
}

TEST_F(ProfileFolders, FolderThatCannotBeMadeIsAnOfficeFailure) {
    // A file where the folder should be defeats root as well.
    std::ofstream(profiles()) << "in the way";
    try {
        const OfficeProfile profile(officeProgram, "velmora-1-new");
        FAIL() << "no failure";
    } catch (const OfficeFailure& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("velmora-1-new"));
    }
}

}  // namespace
}  // namespace velmora
