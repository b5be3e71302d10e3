#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

// Field values of one backup record, encoded into its 40 bytes by bytes(): the inverse of the
// decoder, for the demo generator and for tests.
struct RecordFields {
    std::uint16_t year = 2011;
    std::uint16_t monthDay = 704;
    std::uint16_t hour = 9;
    std::uint16_t minuteSecond = 3015;
    std::uint16_t numberPart1 = 12;
    std::uint16_t numberPart2 = 345;
    std::uint8_t outcome = 0;
    std::uint8_t mode = 0;
    std::uint16_t frequency = 5005;    // hundredths of a hertz
    std::uint16_t lvOutput = 120;      // volts
    std::uint16_t testVoltage = 1050;  // hundredths of a kilovolt
    std::uint16_t lvCurrent = 35;      // tenths of an ampere
    std::uint16_t inductance = 456;    // tenths of a henry
    std::uint16_t capacitance = 78;    // tenths of a microfarad
    std::uint16_t holdHours = 0;
    std::uint16_t holdMinutes = 5;
    std::uint16_t holdSeconds = 30;

    std::array<std::uint8_t, 40> bytes() const {
        std::array<std::uint8_t, 40> b{};
        b[0] = 0xAA;
        b[1] = 0x55;
        const auto put = [&b](std::size_t at, std::uint16_t v) {
            b[at] = static_cast<std::uint8_t>(v & 0xFF);
            b[at + 1] = static_cast<std::uint8_t>(v >> 8);
        };
        put(2, year);
        put(4, monthDay);
        put(6, hour);
        put(8, minuteSecond);
        put(10, numberPart1);
        put(12, numberPart2);
        b[14] = outcome;
        b[16] = mode;
        put(18, frequency);
        put(20, lvOutput);
        put(22, testVoltage);
        put(24, lvCurrent);
        put(26, inductance);
        put(28, capacitance);
        put(32, holdHours);
        put(34, holdMinutes);
        put(36, holdSeconds);
        return b;
    }
};

// Tests numbered first, first + 1, ...: distinct records, the number parts telling them apart.
inline std::vector<RecordFields> numbered(int first, int count) {
    std::vector<RecordFields> records(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        records[static_cast<std::size_t>(i)].numberPart1 =
            static_cast<std::uint16_t>((first + i) / 1000);
        records[static_cast<std::size_t>(i)].numberPart2 =
            static_cast<std::uint16_t>((first + i) % 1000);
    }
    return records;
}

// The bytes of a whole file: the records one after the other.
inline std::vector<std::uint8_t> backupFileBytes(const std::vector<RecordFields>& records) {
    std::vector<std::uint8_t> out;
    for (const auto& r : records) {
        const auto b = r.bytes();
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

}  // namespace velmora
