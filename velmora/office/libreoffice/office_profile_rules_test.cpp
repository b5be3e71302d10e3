/*
 * Checks the naming and start-time rules one table of cases at a time, each case reported by its
 * name when it fails: which cache entries count as an export's, how export and pipe names are
 * built and told apart, and when slow starts mark a kept profile as damaged.
 */
#include "office/libreoffice/office_profile_rules.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using std::chrono::milliseconds;

TEST(ExportOfEntry, IsReadFromTheNamesOfAnExportsFolderAndFilesOnly) {
    // A name exportName would build: the prefix and 32 lowercase hexadecimal digits.
    const std::string folder = "velmora-export-0123456789abcdef0123456789abcdef";
    // The name itself and any "<name>.<suffix>" map to the folder. Other prefixes, uppercase or
    // non-hexadecimal digits, and one digit too few or too many all give nothing.
    const struct {
        std::string name;
        std::optional<std::string> folder;
    } cases[] = {
        {folder, folder},
        {folder + ".keeping", folder},
        {folder + ".starts", folder},
        {"libreoffice-7.4", std::nullopt},
        {"libreoffice-7.4.starts", std::nullopt},
        // An earlier version's export folders: named after a process, not to go by.
        {"velmora-1-3799042716-2438139387", std::nullopt},
        {"velmora-export-123-456-1", std::nullopt},
        {folder.substr(0, folder.size() - 1), std::nullopt},
        {folder + "0", std::nullopt},
        {"velmora-export-0123456789ABCDEF0123456789abcdef", std::nullopt},
        {"velmora-export-0123456789abcdef0123456789abcdeg", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exportOfEntry(c.name), c.folder) << c.name;
    }
}

TEST(ExportName, CarriesItsSixteenRandomBytesAndIsReadBack) {
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = 0xA5;
    bytes[15] = 0x0F;
    // 0xA5 gives "a5" first and 0x0F gives "0f" last, with the 14 zero bytes between them as 28
    // zeros.
    EXPECT_EQ(exportName(bytes), "velmora-export-a500000000000000000000000000000f");
    const std::string name = newExportName();
    EXPECT_EQ(exportOfEntry(name), name);
    // Two draws of 128 random bits are not expected to clash.
    EXPECT_NE(newExportName(), name);
}

TEST(PipeName, IsRandomAndNamesNoExport) {
    const std::string name = newPipeName();
    // 13 prefix characters and 32 digits: 45 in all.
    EXPECT_EQ(name.size(), std::string("velmora-pipe-").size() + 32);
    EXPECT_TRUE(name.starts_with("velmora-pipe-"));
    // The prefix differs from an export's, so a pipe's name never matches a cache entry's export.
    EXPECT_EQ(exportOfEntry(name), std::nullopt);
    EXPECT_NE(newPipeName(), name);
}

TEST(ProfileLooksDamaged, WhenThreeStartsInARowTookMoreThanThreeTimesTheUsual) {
    using Starts = std::vector<milliseconds>;
    const milliseconds usual(500);
    const milliseconds slow(4500);  // a damaged profile: 4 to 5 s where half a second is usual
    // Traced: for "a machine that became slower", the first four starts give a usual start of
    // 2900. None of the last three (3000, 3200, 2900) exceeds 8700, so the profile is not damaged.
    // For "after an earlier slow one", the starts 500, 9000, 500 give 500, and 4500 exceeds 1500
    // three times, so it is.
    const struct {
        const char* what;
        Starts starts;
        bool damaged;
    } cases[] = {
        {"no start seen", {}, false},
        {"slow starts with nothing to compare them with", {slow, slow, slow}, false},
        {"one slow start on a busy machine", {usual, usual, usual, usual, slow}, false},
        {"two slow starts", {usual, usual, usual, slow, slow}, false},
        {"three in a row", {usual, usual, usual, slow, slow, slow}, true},
        {"three, not in a row", {usual, slow, slow, usual, slow}, false},
        {"just three times the usual",
         {usual, milliseconds(1500), milliseconds(1500), milliseconds(1500)},
         false},
        {"just over it", {usual, milliseconds(1501), milliseconds(1501), milliseconds(1501)}, true},
        // The usual start is the middle one: one slow start among them does not raise it.
        {"after an earlier slow one", {usual, milliseconds(9000), usual, slow, slow, slow}, true},
        // Once slow starts are the usual ones, they are no longer a damaged profile's.
        {"a machine that became slower",
         {usual, milliseconds(2900), milliseconds(3100), milliseconds(2800), milliseconds(3000),
          milliseconds(3200), milliseconds(2900)},
         false},
    };
    // Each case is checked separately, so one failure still reports the rest.
    for (const auto& c : cases) {
        EXPECT_EQ(profileLooksDamaged(c.starts), c.damaged) << c.what;
    }
}

}  // namespace
}  // namespace velmora
