// Writes many full backup files for the archive's benchmarks, in the manner of make_demo_rcp:
// COUNT files of 3200 tests each, every test distinct, 120 tests a working day from 1 January
// 2001 on, over the feeders 1 to 999 with a running number per feeder.
//
//   make_bulk_rcp FOLDER COUNT [FIRST]
//
// writes FOLDER/backup-FIRST.rcp ... (FIRST defaults to 1); file k holds tests 3200·(k−1) to
// 3200·k − 1, so files of the same number hold the same tests.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "record/record_encoder.h"

namespace {

using velmora::RecordFields;

constexpr int recordsPerFile = 3200;
constexpr int testsPerDay = 120;

int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

RecordFields test(long index) {
    long day = index / testsPerDay;
    int year = 2001;
    int month = 1;
    while (day >= daysInMonth(year, month)) {
        day -= daysInMonth(year, month);
        if (++month == 13) {
            month = 1;
            ++year;
        }
    }
    const int slot = static_cast<int>(index % testsPerDay);  // every 4.5 minutes from 08:00
    const int secondOfDay = 8 * 3600 + slot * 270;
    RecordFields r;
    r.year = static_cast<std::uint16_t>(year);
    r.monthDay = static_cast<std::uint16_t>(month * 100 + day + 1);
    r.hour = static_cast<std::uint16_t>(secondOfDay / 3600);
    r.minuteSecond = static_cast<std::uint16_t>(secondOfDay / 60 % 60 * 100 + secondOfDay % 60);
    r.numberPart1 = static_cast<std::uint16_t>(index % 999 + 1);
    r.numberPart2 = static_cast<std::uint16_t>(index / 999 % 1000);
    r.outcome = static_cast<std::uint8_t>(index % 17 == 0 ? 1 : index % 29 == 0 ? 2 : 0);
    r.mode = index % 5 == 0 ? 1 : 0;
    r.frequency = static_cast<std::uint16_t>(3000 + index % 25000);
    r.testVoltage = static_cast<std::uint16_t>(1000 + index % 6000);
    r.lvOutput = static_cast<std::uint16_t>(r.testVoltage / 4);
    r.lvCurrent = static_cast<std::uint16_t>(5 + index % 300);
    r.inductance = static_cast<std::uint16_t>(32 + index % 1000);
    r.capacitance = static_cast<std::uint16_t>(1 + index % 120);
    r.holdMinutes = static_cast<std::uint16_t>(index % 4 == 0 ? 60 : 15);
    r.holdHours = static_cast<std::uint16_t>(r.holdMinutes / 60);
    r.holdMinutes = static_cast<std::uint16_t>(r.holdMinutes % 60);
    r.holdSeconds = 0;
    return r;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: make_bulk_rcp FOLDER COUNT [FIRST]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int count = std::atoi(argv[2]);
    const int first = argc == 4 ? std::atoi(argv[3]) : 1;
    std::filesystem::create_directories(folder);
    for (int file = first; file < first + count; ++file) {
        std::vector<RecordFields> records;
        records.reserve(recordsPerFile);
        for (int i = 0; i < recordsPerFile; ++i) {
            records.push_back(test(static_cast<long>(file - 1) * recordsPerFile + i));
        }
        const auto bytes = velmora::backupFileBytes(records);
        std::ofstream out(folder / ("backup-" + std::to_string(file) + ".rcp"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            return 1;
        }
    }
    return 0;
}
