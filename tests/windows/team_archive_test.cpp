// The Windows build carries no PostgreSQL client: a configuration naming a team archive is
// refused where it is read, never taken for the local archive.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "archive/archive_location.h"
#include "support/scratch_folder.h"
#include "system/operator_failure.h"

namespace velmora {
namespace {

TEST(TeamArchive, AConfigurationNamingOneIsRefusedWithTheReason) {
    const testing::ScratchFolder folder;
    const auto config = folder.path() / "velmora.conf";
    std::ofstream(config) << "[archive]\nhost=team.example\ndatabase=velmora\n";
    try {
        archiveLocationIn(QString::fromStdWString(config.wstring()));
        ADD_FAILURE() << "a team archive was taken";
    } catch (const OperatorFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find(teamArchivesMissing), std::string::npos)
            << failure.what();
    }
}

}  // namespace
}  // namespace velmora
