// The folders of an export's profile are this user's alone: one that another user owns, or that
// others may write into, could hold a profile whose start-up runs their code as this user.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "office/libreoffice/office_profile.h"
#include "office/libreoffice/office_profile_rules.h"
#include "office/office_automation.h"
#include "support/scratch_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Each test runs against a cache under its own scratch folder, chosen through XDG_CACHE_HOME.
// profiles() and kept() are the paths the constructor is expected to use there.
class ProfileOwner : public ::testing::Test {
  public:
    ProfileOwner() { setenv("XDG_CACHE_HOME", scratch.path().c_str(), 1); }
    // Unset so the variable does not outlive the test.
    ~ProfileOwner() override { unsetenv("XDG_CACHE_HOME"); }

    fs::path profiles() const { return scratch.path() / "velmora"; }
    // "profile" and not a version, because officeProgram leads to no main.xcd, so officeVersion
    // returns an empty version.
    fs::path kept() const { return profiles() / "libreoffice-profile"; }

    // Another user's: nobody's, given away by root.
    static void giveToNobody(const fs::path& path) {
        // lchown changes a link itself rather than its target, which the case of a link owned by
        // another user needs.
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        ASSERT_EQ(lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << path;
    }

    // A program that does not exist: no version is read from it, and the constructor starts no
    // office.
    const fs::path officeProgram = "/nowhere/program/soffice.bin";
    testing::ScratchFolder scratch;
};

// Each case builds a bad folder and expects the constructor to refuse it. The message must carry
// the case's phrase and the refused folder's path.
TEST_F(ProfileOwner, FolderAnotherUserOwnsOrOthersMayWriteIsRefusedByName) {
    struct Case {
        const char* name;
        bool needsRoot;
        std::function<void(ProfileOwner&)> make;
        std::function<fs::path(const ProfileOwner&)> refused;
        const char* why;
    };
    const auto cacheFolder = [](const ProfileOwner& t) { return t.profiles(); };
    const auto keptProfile = [](const ProfileOwner& t) { return t.kept(); };
    const Case cases[] = {
        {"the cache folder made by another user first", true,
         [](ProfileOwner& t) {
             fs::create_directory(t.profiles());
             fs::permissions(t.profiles(), fs::perms::owner_all);
             // Made owner-only before it is given away, so the refusal can come only from the
             // owner and not from the mode.
             giveToNobody(t.profiles());
         },
         cacheFolder, "属于另一个用户"},
        {"the cache folder open to everyone", false,
         [](ProfileOwner& t) {
             fs::create_directory(t.profiles());
             // 0777 sets S_IWGRP and S_IWOTH, either of which requireOwnFolder refuses.
             fs::permissions(t.profiles(), fs::perms::all);
         },
         cacheFolder, "可以被其他用户写入"},
        {"the cache folder open to its group", false,
         [](ProfileOwner& t) {
             fs::create_directory(t.profiles());
             // Group write alone (0770) is enough to be refused.
             fs::permissions(t.profiles(), fs::perms::owner_all | fs::perms::group_all);
         },
         cacheFolder, "可以被其他用户写入"},
        {"the cache folder a link of ours to another user's folder", true,
         [](ProfileOwner& t) {
             fs::create_directory(t.scratch.path() / "theirs");
             giveToNobody(t.scratch.path() / "theirs");
             // stat follows the link, so the target's owner differs even though the link itself is
             // ours.
             fs::create_directory_symlink(t.scratch.path() / "theirs", t.profiles());
         },
         cacheFolder, "属于另一个用户"},
        {"the cache folder a link another user owns", true,
         [](ProfileOwner& t) {
             fs::create_directory(t.scratch.path() / "mine");
             fs::permissions(t.scratch.path() / "mine", fs::perms::owner_all);
             fs::create_directory_symlink(t.scratch.path() / "mine", t.profiles());
             // The target is ours and owner-only, so only lstat's owner of the link can refuse it.
             giveToNobody(t.profiles());
         },
         cacheFolder, "属于另一个用户"},
        {"a kept profile another user owns", true,
         [](ProfileOwner& t) {
             fs::create_directories(t.kept() / "user");
             // The cache folder is made owner-only so that it passes its own check and the check
             // goes on to the kept profile.
             fs::permissions(t.profiles(), fs::perms::owner_all);
             giveToNobody(t.kept());
         },
         keptProfile, "属于另一个用户"},
        {"a kept profile open to everyone", false,
         [](ProfileOwner& t) {
             fs::create_directories(t.kept() / "user");
             fs::permissions(t.profiles(), fs::perms::owner_all);
             fs::permissions(t.kept(), fs::perms::all);
         },
         keptProfile, "可以被其他用户写入"},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && geteuid() != 0) {
            // Giving a folder away needs root.
            RecordProperty(c.name, "skipped: not root");
            continue;
        }
        // Each case starts from an empty cache, with nothing left by the case before.
        fs::remove_all(profiles());
        fs::remove_all(scratch.path() / "theirs");
        fs::remove_all(scratch.path() / "mine");
        c.make(*this);
        try {
            // The constructor must throw; reaching the next line means the bad folder was used.
            const OfficeProfile profile(officeProgram);
            ADD_FAILURE() << c.name << ": used";
        } catch (const OfficeFailure& failure) {
            EXPECT_THAT(failure.what(), HasSubstr(c.why)) << c.name;
            // The message names the folder so the user knows which one to delete.
            EXPECT_THAT(failure.what(), HasSubstr(c.refused(*this).string())) << c.name;
        }
        // Nothing of the export was made inside another's folder.
        std::error_code ignored;
        // With the error_code overload, a missing profiles() makes the loop run zero times.
        // requireOwnFolder throws before newLockedFolder runs, so no velmora-export- folder may
        // appear.
        for (const auto& entry : fs::directory_iterator(profiles(), ignored)) {
            EXPECT_FALSE(entry.path().filename().string().starts_with("velmora-export-"))
                << c.name << ": " << entry.path();
        }
    }
}

TEST_F(ProfileOwner, OwnFoldersAreUsedAndKeptForTheUserAlone) {
    // Made now: the user's alone whatever the umask.
    const mode_t umaskBefore = umask(0);
    {
        const OfficeProfile profile(officeProgram);
        EXPECT_EQ(fs::status(profiles()).permissions(), fs::perms::owner_all);
        // The parent of folder() is the export's own folder.
        EXPECT_EQ(fs::status(profile.folder().parent_path()).permissions(), fs::perms::owner_all);
    }
    // Restored before the second half, which works with a folder made under the usual umask.
    umask(umaskBefore);
    // One of ours that others may read only is used, and closed to them.
    fs::permissions(profiles(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    // A kept profile that others may read but not write passes requireOwnFolder and is copied.
    fs::create_directories(kept() / "user");
    const OfficeProfile profile(officeProgram);
    // prepareCacheFolder takes group and others' read and search rights off the existing cache
    // folder.
    EXPECT_EQ(fs::status(profiles()).permissions(), fs::perms::owner_all);
}

// LibreOffice expands "$NAME" in the profile's URL; escaped, the URL reaches it as it is.
TEST(LiteralBootstrapValue, EveryDollarAndBackslashIsEscaped) {
    // "$HOME" comes out as "\$HOME". "a\b$" comes out as "a\\b\$", with the backslash doubled and
    // the trailing "$" escaped.
    const std::pair<std::string, std::string> cases[] = {
        {"file:///home/wang/.cache/velmora", "file:///home/wang/.cache/velmora"},
        {"file:///tmp/cache$HOME/velmora", "file:///tmp/cache\\$HOME/velmora"},
        {"file:///tmp/${HOME}/a\\b$", "file:///tmp/\\${HOME}/a\\\\b\\$"},
    };
    for (const auto& [url, value] : cases) {
        EXPECT_EQ(literalBootstrapValue(url), value) << url;
    }
}

}  // namespace
}  // namespace velmora
