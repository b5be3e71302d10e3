/*
 * Decodes one 40-byte backup record, found at an offset in a byte buffer, into a table row as
 * finished display texts. RecordReader reads bytes and little-endian words relative to the
 * record's start and throws PastBuffer for a byte beyond the buffer; decodeRecordExplained catches
 * it and reports it as a DecodeFailure. writeColumns writes every column first, and only then does
 * a second pass left-pad the date, time and number columns, stopping at the first one that is too
 * wide. Each text is composed in a fixed stack buffer by ShortText and copied into the row's
 * existing string.
 */
#include "record/record_decoder.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "record/record_texts.h"

namespace velmora {
namespace {

// Thrown inside the decoder when a byte lies past the buffer; never escapes it.
struct PastBuffer {
    Column column;
    std::size_t byteOffset;
};

class RecordReader {
  public:
    RecordReader(ByteBuffer buffer, std::size_t offset) : buffer_(buffer), offset_(offset) {}

    std::uint8_t byte(std::size_t at, Column forColumn) const {
        const std::size_t index = offset_ + at;
        // The first test catches offset_ + at wrapping past the top of size_t, which would
        // otherwise give a small index inside the buffer; the exception carries `at`, the offset
        // within the record, not the absolute index.
        if (index < offset_ || index >= buffer_.size()) {
            throw PastBuffer{forColumn, at};
        }
        return buffer_[index];
    }

    // Unsigned 16-bit little-endian word, kept in 32 bits so that no arithmetic on it overflows.
    std::uint32_t word(std::size_t at, Column forColumn) const {
        const std::uint32_t low = byte(at, forColumn);
        const std::uint32_t high = byte(at + 1, forColumn);
        // For example, the bytes 0x8D then 0x13 give 0x13 * 256 + 0x8D = 0x138D = 5005.
        return high * 256 + low;
    }

  private:
    ByteBuffer buffer_;
    std::size_t offset_;
};

// A short text composed on the stack; the import builds 19 of them per record.
class ShortText {
  public:
    // The digits of any 32-bit value take at most 10 chars, and every text writeColumns builds
    // fits in the 32 chars with room for a point, two decimals and a two-byte unit.
    ShortText& digits(std::uint32_t value) {
        end_ = std::to_chars(end_, chars_ + sizeof chars_, value).ptr;
        return *this;
    }
    ShortText& text(std::string_view piece) {
        end_ = std::copy(piece.begin(), piece.end(), end_);
        return *this;
    }
    // Writes into the row's existing string, reusing its storage instead of allocating.
    void storeIn(std::string& target) const {
        const char* begin = chars_;
        const auto size = static_cast<std::size_t>(end_ - begin);
        // A row that already holds a text of the same length is overwritten without a resize.
        if (target.size() != size) {
            target.resize(size);
        }
        std::copy(begin, begin + size, target.data());
    }

  private:
    char chars_[32];
    char* end_ = chars_;
};

void setInteger(std::string& target, std::uint32_t value, std::string_view unit = {}) {
    ShortText().digits(value).text(unit).storeIn(target);
}

// raw / divisor with exactly `decimals` digits after the point, then the unit.
void setScaled(std::string& target, std::uint32_t raw, std::uint32_t divisor, int decimals,
               std::string_view unit) {
    // Expects divisor 10 with 1 decimal or 100 with 2, so the fraction has at most two digits; the
    // last `decimals` chars of fractionDigits are used. Example: 5005 / 100 gives "50", fraction 5
    // gives "05", so "50.05HZ"; 35 / 10 with 1 decimal gives "3" and the last digit of "05", so
    // "3.5A".
    const std::uint32_t fraction = raw % divisor;
    const char fractionDigits[2] = {static_cast<char>('0' + fraction / 10),
                                    static_cast<char>('0' + fraction % 10)};
    ShortText()
        .digits(raw / divisor)
        .text(".")
        .text(std::string_view(fractionDigits + 2 - decimals, static_cast<std::size_t>(decimals)))
        .text(unit)
        .storeIn(target);
}

// Codes past the end of outcomeTexts, such as 3 or 255, give an empty view rather than an
// out-of-range read.
std::string_view outcomeText(std::uint8_t code) {
    return code < outcomeTexts.size() ? outcomeTexts[code] : std::string_view();
}

// Bytes 15, 17, 30, 31, 38 and 39 of the record are never read. Month and day share the word at 4,
// and minute and second the word at 8, so a missing byte there is reported under month or minute.
// Example: monthDay 1231 gives month "12" and day "31".
void writeColumns(const RecordReader& in, TestRecord& r) {
    using C = Column;
    setInteger(r[C::year], in.word(2, C::year));
    const std::uint32_t monthDay = in.word(4, C::month);
    setInteger(r[C::month], monthDay / 100);
    setInteger(r[C::day], monthDay % 100);
    setInteger(r[C::hour], in.word(6, C::hour));
    const std::uint32_t minuteSecond = in.word(8, C::minute);
    setInteger(r[C::minute], minuteSecond / 100);
    setInteger(r[C::second], minuteSecond % 100);
    setInteger(r[C::numberPart1], in.word(10, C::numberPart1));
    setInteger(r[C::numberPart2], in.word(12, C::numberPart2));
    // An unknown outcome code writes the empty text: keeping the old text would show the
    // outcome of whichever test filled this row in an earlier import.
    r[C::result] = outcomeText(in.byte(14, C::result));
    // Any nonzero mode byte, not just 1, selects the manual text.
    r[C::mode] = modeTexts[in.byte(16, C::mode) == 0 ? 0 : 1];
    setScaled(r[C::frequency], in.word(18, C::frequency), 100, 2, "HZ");
    setInteger(r[C::lvOutput], in.word(20, C::lvOutput), "V");
    setScaled(r[C::testVoltage], in.word(22, C::testVoltage), 100, 2, "kV");
    setScaled(r[C::lvCurrent], in.word(24, C::lvCurrent), 10, 1, "A");
    setScaled(r[C::inductance], in.word(26, C::inductance), 10, 1, "H");
    setScaled(r[C::capacitance], in.word(28, C::capacitance), 10, 1, "uF");
    setInteger(r[C::holdHours], in.word(32, C::holdHours));
    setInteger(r[C::holdMinutes], in.word(34, C::holdMinutes));
    setInteger(r[C::holdSeconds], in.word(36, C::holdSeconds));
}

struct ZeroFilledColumn {
    Column column;
    std::size_t width;
};

// Only these columns are padded, in this order; year and the three hold columns stay unpadded, so
// hold 0 reads "0".
constexpr ZeroFilledColumn zeroFilledColumns[] = {
    {Column::month, 2},  {Column::day, 2},         {Column::hour, 2},        {Column::minute, 2},
    {Column::second, 2}, {Column::numberPart1, 3}, {Column::numberPart2, 3},
};

}  // namespace

bool hasRecordMarker(ByteBuffer buffer, std::size_t offset) {
    // The offset is checked before subtracting it, so an offset past the end, even the largest
    // size_t, cannot underflow buffer.size() - offset.
    return offset < buffer.size() && buffer.size() - offset >= 2 &&
           buffer[offset] == markerFirstByte && buffer[offset + 1] == markerSecondByte;
}

std::optional<DecodeFailure> decodeRecordExplained(ByteBuffer buffer, std::size_t offset,
                                                   RecordTable& table, int row) {
    // The row comes from std::vector::at, so a row outside 0..rowCount-1 throws std::out_of_range
    // before any column is written.
    TestRecord& record = table.row(row);
    try {
        writeColumns(RecordReader(buffer, offset), record);
    } catch (const PastBuffer& past) {
        // Columns written before the missing byte keep their new texts; the one being read and all
        // later ones keep their old texts, and no zero-fill has run.
        return DecodeFailure{DecodeFailure::Kind::pastBuffer, past.column, past.byteOffset};
    }
    // A too-wide column stops this pass, so the columns after it in zeroFilledColumns stay
    // unpadded while every column has already been written.
    for (const auto& [column, width] : zeroFilledColumns) {
        if (!zeroFillInPlace(record[column], width)) {
            return DecodeFailure{DecodeFailure::Kind::tooWide, column, 0};
        }
    }
    return std::nullopt;
}

bool decodeRecord(ByteBuffer buffer, std::size_t offset, RecordTable& table, int row) {
    return !decodeRecordExplained(buffer, offset, table, row).has_value();
}

bool zeroFillInPlace(std::string& text, std::size_t width) {
    if (text.size() > width) {
        return false;
    }
    // With text "7" and width 3 this inserts two zeros, giving "007"; the size check above keeps
    // width - text.size() from underflowing.
    text.insert(0, width - text.size(), '0');
    return true;
}

std::optional<std::string> zeroFill(const std::string& text, std::size_t width) {
    // Works on a copy, so the caller's text is never changed, even on failure.
    std::string filled = text;
    if (!zeroFillInPlace(filled, width)) {
        return std::nullopt;
    }
    return filled;
}

}  // namespace velmora
