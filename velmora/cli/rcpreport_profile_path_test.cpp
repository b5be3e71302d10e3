// rcpreport through the real LibreOffice with a cache folder whose name holds "$HOME": the office
// expands "$NAME" in its profile's URL unless it is escaped, and would then make and use a
// profile in another folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/scratch_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

TEST(RcpreportProfilePath, ProfileUnderAFolderNamedWithDollarHomeIsTheOneUsed) {
    const testing::ScratchFolder scratch;
    const fs::path cache = scratch.path() / "cache$HOME";
    const fs::path home = scratch.path() / "home";
    const fs::path reports = scratch.path() / "reports";
    fs::create_directories(home);
    fs::create_directories(reports);
    const std::string command = "HOME='" + home.string() + "' XDG_CACHE_HOME='" + cache.string() +
                                "' '" RCPREPORT "' -o '" + reports.string() +
                                "' '" SAMPLE_BACKUP "' 1 >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // The report, and the profile kept under the cache folder as named.
    EXPECT_EQ(std::distance(fs::directory_iterator(reports), fs::directory_iterator()), 1);
    bool kept = false;
    for (const auto& entry : fs::directory_iterator(cache / "velmora")) {
        const std::string name = entry.path().filename().string();
        kept = kept || (name.starts_with("libreoffice-") && fs::is_directory(entry.path()) &&
                        fs::exists(entry.path() / "user"));
    }
    EXPECT_TRUE(kept) << "no profile kept in " << cache / "velmora";
    // No folder made where "$HOME" expanded would lead: cache/<home>, nor in the home folder.
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "cache$HOME" || name == "home" || name == "reports") << entry.path();
    }
    // Nor a profile in the home folder (the office may leave an empty ~/.config of its own).
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        EXPECT_TRUE(entry.is_directory() && fs::is_empty(entry.path())) << entry.path();
    }
}

}  // namespace
}  // namespace velmora
