/*
 * Tests the record decoder with bytes built by RecordFields and backupFileBytes: the full texts of
 * the default record, one changed field per parameterized case, the bytes that are never read, and
 * both failure kinds. The failure tests also check which columns a failed decode has already
 * rewritten and which keep earlier texts, since RecordTable rows are reused across decodes.
 * hasRecordMarker and zeroFill are checked at the buffer end and at their width limits.
 */
#include "record/record_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "record/record_encoder.h"

namespace velmora {
namespace {

using C = Column;

// One encoded record followed by a single extra zero byte, 41 bytes in all.
std::vector<std::uint8_t> withZeroByte(const RecordFields& f) {
    auto bytes = backupFileBytes({f});
    bytes.push_back(0);
    return bytes;
}

TEST(DecodeRecord, ExampleRecordFillsEveryColumn) {
    RecordTable table;
    const auto bytes = withZeroByte(RecordFields{});
    ASSERT_TRUE(decodeRecord(bytes, 0, table, 0));
    // The defaults traced: monthDay 704 splits into "07" and "04", 3015 into "30" and "15", 5005
    // gives "50.05HZ", 1050 gives "10.50kV", 456 gives "45.6H"; hold hours 0 stays "0" unpadded,
    // and the spare column 0 stays empty.
    const std::vector<std::string> expected = {"",         "2011",    "07",   "04",      "09",
                                               "30",       "15",      "012",  "345",     "试验完成",
                                               "自动方式", "50.05HZ", "120V", "10.50kV", "3.5A",
                                               "45.6H",    "7.8uF",   "0",    "5",       "30"};
    for (std::size_t c = 0; c < columnCount; ++c) {
        EXPECT_EQ(table.row(0).columns[c], expected[c]) << "column " << c;
    }
}

TEST(DecodeRecord, MarkerAndZerosGiveTheZeroTexts) {
    RecordTable table;
    // All 41 bytes zero apart from the marker, so every field decodes from 0.
    std::vector<std::uint8_t> bytes(41, 0);
    bytes[0] = 0xAA;
    bytes[1] = 0x55;
    ASSERT_TRUE(decodeRecord(bytes, 0, table, 7));
    const TestRecord& r = table.row(7);
    EXPECT_EQ(r[C::year], "0");
    // Five padded columns of "00" each, while year shows an unpadded "0".
    EXPECT_EQ(r[C::month] + r[C::day] + r[C::hour] + r[C::minute] + r[C::second], "0000000000");
    EXPECT_EQ(r[C::numberPart1] + "-" + r[C::numberPart2], "000-000");
    EXPECT_EQ(r[C::result], "试验完成");
    EXPECT_EQ(r[C::mode], "自动方式");
    EXPECT_EQ(r[C::frequency] + r[C::lvOutput] + r[C::testVoltage], "0.00HZ0V0.00kV");
    EXPECT_EQ(r[C::lvCurrent] + r[C::inductance] + r[C::capacitance], "0.0A0.0H0.0uF");
    // Three unpadded "0" texts concatenated.
    EXPECT_EQ(r[C::holdHours] + r[C::holdMinutes] + r[C::holdSeconds], "000");
}

struct ColumnCase {
    const char* name;
    std::function<void(RecordFields&)> set;
    Column column;
    const char* text;
};

class DecodeColumn : public ::testing::TestWithParam<ColumnCase> {};

// Each case changes one field of the default record and checks one column's text.
TEST_P(DecodeColumn, WritesTheDisplayText) {
    RecordFields fields;
    GetParam().set(fields);
    RecordTable table;
    const auto bytes = withZeroByte(fields);
    ASSERT_TRUE(decodeRecord(bytes, 0, table, 0));
    EXPECT_EQ(table.row(0)[GetParam().column], GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, DecodeColumn,
    ::testing::Values(
        ColumnCase{"year_max", [](auto& f) { f.year = 65535; }, C::year, "65535"},
        ColumnCase{"month_of_1231", [](auto& f) { f.monthDay = 1231; }, C::month, "12"},
        ColumnCase{"day_of_1231", [](auto& f) { f.monthDay = 1231; }, C::day, "31"},
        ColumnCase{"month_of_31", [](auto& f) { f.monthDay = 31; }, C::month, "00"},
        ColumnCase{"month_of_9999", [](auto& f) { f.monthDay = 9999; }, C::month, "99"},
        ColumnCase{"day_of_9999", [](auto& f) { f.monthDay = 9999; }, C::day, "99"},
        ColumnCase{"hour_99", [](auto& f) { f.hour = 99; }, C::hour, "99"},
        ColumnCase{"minute_of_5959", [](auto& f) { f.minuteSecond = 5959; }, C::minute, "59"},
        ColumnCase{"second_of_7", [](auto& f) { f.minuteSecond = 7; }, C::second, "07"},
        ColumnCase{"number_999", [](auto& f) { f.numberPart2 = 999; }, C::numberPart2, "999"},
        ColumnCase{"number_5", [](auto& f) { f.numberPart1 = 5; }, C::numberPart1, "005"},
        ColumnCase{"outcome_1", [](auto& f) { f.outcome = 1; }, C::result, "未找到谐振点"},
        ColumnCase{"outcome_2", [](auto& f) { f.outcome = 2; }, C::result, "升压不成功"},
        ColumnCase{"mode_1", [](auto& f) { f.mode = 1; }, C::mode, "手动方式"},
        ColumnCase{"mode_2", [](auto& f) { f.mode = 2; }, C::mode, "手动方式"},
        ColumnCase{"mode_255", [](auto& f) { f.mode = 255; }, C::mode, "手动方式"},
        ColumnCase{"frequency_7", [](auto& f) { f.frequency = 7; }, C::frequency, "0.07HZ"},
        ColumnCase{"frequency_max", [](auto& f) { f.frequency = 65535; }, C::frequency, "655.35HZ"},
        ColumnCase{"frequency_0x138D", [](auto& f) { f.frequency = 0x138D; }, C::frequency,
                   "50.05HZ"},
        ColumnCase{"frequency_100", [](auto& f) { f.frequency = 100; }, C::frequency, "1.00HZ"},
        ColumnCase{"lv_output_max", [](auto& f) { f.lvOutput = 65535; }, C::lvOutput, "65535V"},
        ColumnCase{"voltage_5", [](auto& f) { f.testVoltage = 5; }, C::testVoltage, "0.05kV"},
        ColumnCase{"current_max", [](auto& f) { f.lvCurrent = 65535; }, C::lvCurrent, "6553.5A"},
        ColumnCase{"inductance_10", [](auto& f) { f.inductance = 10; }, C::inductance, "1.0H"},
        ColumnCase{"capacitance_0", [](auto& f) { f.capacitance = 0; }, C::capacitance, "0.0uF"},
        ColumnCase{"hold_hours_max", [](auto& f) { f.holdHours = 65535; }, C::holdHours, "65535"},
        ColumnCase{"hold_seconds_7", [](auto& f) { f.holdSeconds = 7; }, C::holdSeconds, "7"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeRecord, BytesThatAreNeverReadChangeNothing) {
    const auto plain = withZeroByte(RecordFields{});
    auto noisy = plain;
    // These are the offsets writeColumns never reads.
    for (std::size_t at : {15, 17, 30, 31, 38, 39}) {
        noisy[at] = 0xFF;
    }
    RecordTable a;
    RecordTable b;
    ASSERT_TRUE(decodeRecord(plain, 0, a, 0));
    ASSERT_TRUE(decodeRecord(noisy, 0, b, 0));
    EXPECT_EQ(a.row(0).columns, b.row(0).columns);
}

struct TooWideCase {
    const char* name;
    std::function<void(RecordFields&)> set;
    Column failing;
};

class DecodeTooWide : public ::testing::TestWithParam<TooWideCase> {};

// The year is set away from its default so that "1999" shows this decode wrote the column;
// holdSeconds is the last column written, and keeps its default "30".
TEST_P(DecodeTooWide, FailsAfterWritingEveryColumn) {
    RecordFields fields;
    fields.year = 1999;
    GetParam().set(fields);
    RecordTable table;
    const auto bytes = withZeroByte(fields);
    const auto failure = decodeRecordExplained(bytes, 0, table, 0);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, DecodeFailure::Kind::tooWide);
    EXPECT_EQ(failure->column, GetParam().failing);
    EXPECT_FALSE(decodeRecord(bytes, 0, table, 0));
    // Every column was written before the zero-fill pass stopped.
    EXPECT_EQ(table.row(0)[C::year], "1999");
    EXPECT_EQ(table.row(0)[C::holdSeconds], "30");
}

INSTANTIATE_TEST_SUITE_P(
    Widths, DecodeTooWide,
    ::testing::Values(
        TooWideCase{"month_10000", [](auto& f) { f.monthDay = 10000; }, C::month},
        TooWideCase{"month_65535", [](auto& f) { f.monthDay = 65535; }, C::month},
        TooWideCase{"hour_100", [](auto& f) { f.hour = 100; }, C::hour},
        TooWideCase{"minute_10000", [](auto& f) { f.minuteSecond = 10000; }, C::minute},
        TooWideCase{"number1_1000", [](auto& f) { f.numberPart1 = 1000; }, C::numberPart1},
        TooWideCase{"number2_1000", [](auto& f) { f.numberPart2 = 1000; }, C::numberPart2}),
    [](const auto& info) { return std::string(info.param.name); });

// numberPart1 precedes numberPart2 in the zero-fill order, so it is padded before the pass stops
// at numberPart2, which keeps its unpadded "1000".
TEST(DecodeRecord, ColumnsBeforeTheFailingZeroFillAreFilled) {
    RecordFields fields;
    fields.numberPart2 = 1000;
    RecordTable table;
    const auto bytes = withZeroByte(fields);
    ASSERT_FALSE(decodeRecord(bytes, 0, table, 0));
    EXPECT_EQ(table.row(0)[C::numberPart1], "012");
    EXPECT_EQ(table.row(0)[C::numberPart2], "1000");
}

TEST(DecodeRecord, ByteMissingPastTheBufferFailsAtItsColumnKeepingEarlierOnes) {
    RecordTable table;
    table.row(0)[C::capacitance] = "old";
    auto bytes = backupFileBytes({RecordFields{}});
    // The inductance word at 26 and 27 still fits, so capacitance, read from 28, is the first
    // column to miss a byte.
    bytes.resize(28);  // bytes 28 and 29 (capacitance) are missing
    const auto failure = decodeRecordExplained(bytes, 0, table, 0);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, DecodeFailure::Kind::pastBuffer);
    EXPECT_EQ(failure->column, C::capacitance);
    EXPECT_EQ(failure->byteOffset, 28u);
    EXPECT_EQ(table.row(0)[C::inductance], "45.6H");
    EXPECT_EQ(table.row(0)[C::capacitance], "old");
    // No zero-fill has run yet.
    EXPECT_EQ(table.row(0)[C::month], "7");
}

// Row 3 is reused, as rows are across imports, so a stale outcome text would show here if unknown
// codes left the column alone.
TEST(DecodeRecord, UnknownOutcomeNeverShowsAnEarlierRecordsOutcome) {
    RecordTable table;
    RecordFields earlier;
    earlier.outcome = 1;
    const auto first = withZeroByte(earlier);
    ASSERT_TRUE(decodeRecord(first, 0, table, 3));
    ASSERT_EQ(table.row(3)[C::result], "未找到谐振点");

    // Each code lies past the three outcome texts; the decode still succeeds and writes the empty
    // text.
    for (std::uint8_t code : {3, 5, 255}) {
        RecordFields later;
        later.outcome = code;
        const auto second = withZeroByte(later);
        EXPECT_TRUE(decodeRecord(second, 0, table, 3)) << int(code);
        EXPECT_EQ(table.row(3)[C::result], "") << int(code);
    }
}

TEST(HasRecordMarker, ChecksBothBytesAndTheBufferEnd) {
    // At offset 6 only one byte remains, and offset 7 is exactly the buffer's end.
    const std::vector<std::uint8_t> bytes = {0xAA, 0x55, 0xAA, 0x00, 0x55, 0xAA, 0xAA};
    EXPECT_TRUE(hasRecordMarker(bytes, 0));
    EXPECT_FALSE(hasRecordMarker(bytes, 2));  // second byte wrong
    EXPECT_FALSE(hasRecordMarker(bytes, 4));  // bytes swapped
    EXPECT_FALSE(hasRecordMarker(bytes, 6));  // second byte past the end
    EXPECT_FALSE(hasRecordMarker(bytes, 7));  // both past the end
    // The largest size_t offset checks that the bounds test cannot wrap.
    EXPECT_FALSE(hasRecordMarker(bytes, static_cast<std::size_t>(-1)));
}

TEST(ZeroFill, PadsOrFails) {
    // An empty text pads to all zeros.
    EXPECT_EQ(zeroFill("", 2), "00");
    EXPECT_EQ(zeroFill("7", 2), "07");
    EXPECT_EQ(zeroFill("12", 2), "12");
    EXPECT_EQ(zeroFill("7", 3), "007");
    EXPECT_EQ(zeroFill("345", 3), "345");
    EXPECT_EQ(zeroFill("100", 2), std::nullopt);
    EXPECT_EQ(zeroFill("1000", 3), std::nullopt);
}

}  // namespace
}  // namespace velmora
