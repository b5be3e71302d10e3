#include "office/office_start.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmora {
namespace {

// Built with the stand-in for a missing LibreOffice plugin, and with no Word registered.
TEST(OfficeStart, ABuildWithoutLibreOfficeSupportSaysSo) {
    try {
        startInstalledOffice();
        FAIL() << "an office started";
    } catch (const OfficeFailure& failure) {
        EXPECT_THAT(failure.what(), ::testing::HasSubstr("没有编入 LibreOffice 支持"));
    }
}

}  // namespace
}  // namespace velmora
