// Writes samples/demo.rcp: one working day of a series-resonance test set, 36 tests.
//
// The day: acceptance tests of 10 kV and 35 kV cable sections (numberPart1 = the feeder,
// numberPart2 = the test's running number), a few switchgear panels and a transformer. The
// reactor is set to 3.2, 12.5, 25, 50 or 100 H; the resonant frequency follows from it and the
// object's capacitance, f = 1 / (2 pi sqrt(L C)), and the high-voltage current from
// I = 2 pi f C U. The exciter (ratio 1:1 here) needs only U / Q on its low-voltage side, Q
// being the circuit's quality factor of about 45, and carries the same current. Three tests found
// no resonance point (the frequency sweep ran out of range) and two could not raise the voltage (a
// flashover stopped them part-way).
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "record/record_encoder.h"

namespace {

using velmora::RecordFields;

struct Test {
    int hour, minute, second;
    int feeder;
    double inductanceH;
    double capacitanceUf;
    double testVoltageKv;
    int holdMinutes;
    int outcome;  // 0 done, 1 no resonance point, 2 voltage rise failed
    bool manual;
};

// The day's tests in the order they ran.
const std::vector<Test> day = {
    {8, 12, 5, 1, 50, 0.3, 17.4, 15, 0, false},     {8, 31, 40, 1, 50, 0.3, 17.4, 15, 0, false},
    {8, 52, 13, 1, 50, 0.3, 17.4, 15, 0, false},    {9, 14, 2, 2, 25, 0.6, 17.4, 15, 0, false},
    {9, 36, 48, 2, 25, 0.6, 17.4, 15, 0, false},    {9, 58, 21, 2, 25, 0.6, 17.4, 15, 0, false},
    {10, 20, 9, 3, 100, 0.1, 52.0, 60, 1, false},   {10, 27, 55, 3, 50, 0.2, 52.0, 60, 0, true},
    {11, 31, 30, 3, 50, 0.2, 52.0, 60, 0, false},   {12, 34, 16, 3, 50, 0.2, 52.0, 60, 0, false},
    {13, 35, 0, 4, 12.5, 1.2, 17.4, 15, 0, false},  {13, 55, 42, 4, 12.5, 1.2, 17.4, 15, 2, false},
    {14, 8, 19, 4, 12.5, 1.2, 17.4, 15, 0, true},   {14, 29, 3, 4, 12.5, 1.2, 17.4, 15, 0, false},
    {14, 50, 37, 5, 100, 0.1, 42.0, 1, 0, true},    {14, 55, 11, 5, 100, 0.1, 42.0, 1, 0, true},
    {15, 0, 58, 5, 100, 0.1, 42.0, 1, 0, true},     {15, 6, 24, 5, 100, 0.1, 42.0, 1, 1, true},
    {15, 9, 50, 5, 50, 0.1, 42.0, 1, 0, true},      {15, 15, 7, 5, 50, 0.1, 42.0, 1, 0, true},
    {15, 21, 33, 6, 25, 0.4, 26.0, 5, 0, false},    {15, 29, 46, 6, 25, 0.4, 26.0, 5, 0, false},
    {15, 37, 2, 6, 25, 0.4, 26.0, 5, 2, false},     {15, 44, 29, 6, 25, 0.4, 26.0, 5, 0, true},
    {15, 52, 15, 7, 12.5, 0.8, 22.0, 5, 0, false},  {16, 0, 41, 7, 12.5, 0.8, 22.0, 5, 0, false},
    {16, 8, 8, 7, 12.5, 0.8, 22.0, 5, 0, false},    {16, 16, 52, 7, 12.5, 0.8, 22.0, 5, 1, false},
    {16, 20, 30, 7, 25, 0.8, 22.0, 5, 0, false},    {16, 29, 14, 8, 3.2, 0.1, 28.0, 1, 0, true},
    {16, 33, 45, 8, 3.2, 0.1, 28.0, 1, 0, true},    {16, 38, 9, 8, 3.2, 0.1, 28.0, 1, 0, true},
    {16, 47, 26, 9, 12.5, 1.0, 12.0, 30, 0, false}, {17, 21, 38, 9, 12.5, 1.0, 12.0, 30, 0, false},
    {17, 55, 4, 9, 12.5, 1.0, 12.0, 30, 0, false},  {18, 28, 51, 9, 12.5, 1.0, 12.0, 30, 0, false},
};

constexpr double twoPi = 6.283185307179586;
constexpr double qualityFactor = 45.0;

std::uint16_t word(double value) {
    return static_cast<std::uint16_t>(std::lround(value));
}

RecordFields record(const Test& t, int runningNumber) {
    RecordFields r;
    r.year = 2026;
    r.monthDay = 1118;
    r.hour = static_cast<std::uint16_t>(t.hour);
    r.minuteSecond = static_cast<std::uint16_t>(t.minute * 100 + t.second);
    r.numberPart1 = static_cast<std::uint16_t>(t.feeder);
    r.numberPart2 = static_cast<std::uint16_t>(runningNumber);
    r.outcome = static_cast<std::uint8_t>(t.outcome);
    r.mode = t.manual ? 1 : 0;
    r.inductance = word(t.inductanceH * 10);
    r.capacitance = word(t.capacitanceUf * 10);

    const double frequency = 1.0 / (twoPi * std::sqrt(t.inductanceH * t.capacitanceUf * 1e-6));
    // How far the voltage got: nowhere without resonance, part-way when the rise failed.
    const double reachedKv = t.outcome == 1   ? 0.0
                             : t.outcome == 2 ? t.testVoltageKv * 0.6
                                              : t.testVoltageKv;
    const double hvCurrent = twoPi * frequency * t.capacitanceUf * 1e-6 * reachedKv * 1000;
    const double lvVolts = reachedKv * 1000 / qualityFactor;
    r.frequency = t.outcome == 1 ? 0 : word(frequency * 100);
    r.testVoltage = word(reachedKv * 100);
    r.lvOutput = word(lvVolts);
    r.lvCurrent = word(hvCurrent * 10);
    r.holdHours = static_cast<std::uint16_t>(t.outcome == 0 ? t.holdMinutes / 60 : 0);
    r.holdMinutes = static_cast<std::uint16_t>(t.outcome == 0 ? t.holdMinutes % 60 : 0);
    r.holdSeconds = 0;
    return r;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_rcp OUTPUT.rcp\n");
        return 2;
    }
    std::vector<RecordFields> records;
    for (std::size_t i = 0; i < day.size(); ++i) {
        records.push_back(record(day[i], static_cast<int>(101 + i)));
    }
    const auto bytes = velmora::backupFileBytes(records);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}
