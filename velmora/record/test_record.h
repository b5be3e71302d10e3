#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace velmora {

// Columns of a TestRecord. Column 0 is a spare that nothing writes or reads.
enum class Column : std::size_t {
    spare,
    year,
    month,
    day,
    hour,
    minute,
    second,
    numberPart1,
    numberPart2,
    result,
    mode,
    frequency,
    lvOutput,
    testVoltage,
    lvCurrent,
    inductance,
    capacitance,
    holdHours,
    holdMinutes,
    holdSeconds,
};

inline constexpr std::size_t columnCount = 20;

// One imported test as finished display texts (UTF-8); every column starts empty.
struct TestRecord {
    std::array<std::string, columnCount> columns;

    std::string& operator[](Column c) { return columns[static_cast<std::size_t>(c)]; }
    const std::string& operator[](Column c) const { return columns[static_cast<std::size_t>(c)]; }
};

// The fixed table of 3201 rows that one run of the program keeps; it is never cleared, so rows
// past the latest import keep whatever an earlier import left in them.
class RecordTable {
  public:
    static constexpr int rowCount = 3201;

    RecordTable() : rows_(rowCount) {}

    TestRecord& row(int index) { return rows_.at(static_cast<std::size_t>(index)); }
    const TestRecord& row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }

  private:
    std::vector<TestRecord> rows_;
};

}  // namespace velmora
