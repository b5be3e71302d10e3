#include "office/process/office_profile_rules.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using std::chrono::milliseconds;

TEST(ExportOwner, IsReadFromTheNamesOfAnExportsFolderAndFilesOnly) {
    const struct {
        std::string name;
        std::optional<ProcessIdentity> owner;
    } cases[] = {
        {"velmora-export-123-456-1", ProcessIdentity{123, 456}},
        {"velmora-export-123-456-17.keeping", ProcessIdentity{123, 456}},
        {"velmora-export-4194304-18446744073709551615-2.starts",
         ProcessIdentity{4194304, 18446744073709551615u}},
        {"libreoffice-7.4", std::nullopt},
        {"libreoffice-7.4.starts", std::nullopt},
        // An earlier version's export folder: no owner to go by.
        {"velmora-1-3799042716-2438139387", std::nullopt},
        {"velmora-export-123-456", std::nullopt},
        {"velmora-export-123-456-", std::nullopt},
        {"velmora-export-123-456-.keeping", std::nullopt},
        {"velmora-export--456-1", std::nullopt},
        {"velmora-export-12a-456-1", std::nullopt},
        {"velmora-export-123-456-1x", std::nullopt},
        {"velmora-export-99999999999999999999-456-1", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exportOwner(c.name), c.owner) << c.name;
    }
}

TEST(ExportOwner, ComesBackFromTheNameGivenToAnExport) {
    const ProcessIdentity owner{31337, 987654321};
    EXPECT_EQ(exportOwner(exportName(owner, 3)), owner);
    EXPECT_NE(exportName(owner, 3), exportName(owner, 4));
}

TEST(OwnerHasEnded, WhenNoProcessHasItsIdOrAnotherProcessStartedUnderIt) {
    const ProcessIdentity owner{100, 5000};
    const struct {
        std::optional<std::uint64_t> startOfProcessWithItsId;
        bool ended;
    } cases[] = {
        {5000, false},
        {std::nullopt, true},
        {5001, true},  // the id passed on to a later process
        {4999, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ownerHasEnded(owner, c.startOfProcessWithItsId), c.ended)
            << c.startOfProcessWithItsId.value_or(0);
    }
}

TEST(StartIsSuspect, WhenMoreThanThreeTimesTheUsualOfTheEarlierStarts) {
    using Starts = std::vector<milliseconds>;
    const struct {
        milliseconds start;
        Starts earlier;
        bool suspect;
    } cases[] = {
        {milliseconds(60000), {}, false},
        {milliseconds(1500), {milliseconds(500)}, false},
        {milliseconds(1501), {milliseconds(500)}, true},
        // A damaged profile: 4 to 5 s where half a second is usual.
        {milliseconds(4500), Starts(5, milliseconds(500)), true},
        // The usual start is the middle one: one slow start among them does not raise it.
        {milliseconds(1600), {milliseconds(500), milliseconds(9000), milliseconds(520)}, true},
        {milliseconds(1700),
         {milliseconds(5000), milliseconds(400), milliseconds(700), milliseconds(600),
          milliseconds(500)},
         false},
        // Once slow starts are the usual ones, a slow start is no longer suspect.
        {milliseconds(3000),
         {milliseconds(500), milliseconds(500), milliseconds(2900), milliseconds(3100),
          milliseconds(2800)},
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(startIsSuspect(c.start, c.earlier), c.suspect)
            << c.start.count() << " ms after " << c.earlier.size() << " starts";
    }
}

}  // namespace
}  // namespace velmora
