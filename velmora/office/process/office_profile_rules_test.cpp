#include "office/process/office_profile_rules.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using std::chrono::milliseconds;

TEST(ExportOfEntry, IsReadFromTheNamesOfAnExportsFolderAndFilesOnly) {
    const std::string folder = "velmora-export-0123456789abcdef0123456789abcdef";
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
    EXPECT_EQ(exportName(bytes), "velmora-export-a500000000000000000000000000000f");
    const std::string name = newExportName();
    EXPECT_EQ(exportOfEntry(name), name);
    EXPECT_NE(newExportName(), name);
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
