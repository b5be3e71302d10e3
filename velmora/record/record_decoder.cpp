#include "record_decoder.h"

#include <string_view>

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
        if (index < offset_ || index >= buffer_.size()) {
            throw PastBuffer{forColumn, at};
        }
        return buffer_[index];
    }

    // Unsigned 16-bit little-endian word, kept in 32 bits so that no arithmetic on it overflows.
    std::uint32_t word(std::size_t at, Column forColumn) const {
        const std::uint32_t low = byte(at, forColumn);
        const std::uint32_t high = byte(at + 1, forColumn);
        return high * 256 + low;
    }

private:
    ByteBuffer buffer_;
    std::size_t offset_;
};

std::string integerText(std::uint32_t value) { return std::to_string(value); }

// value / divisor with exactly `decimals` digits after the point, then the unit.
std::string scaledText(std::uint32_t raw, std::uint32_t divisor, int decimals,
                       std::string_view unit) {
    std::string fraction = std::to_string(raw % divisor);
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    return std::to_string(raw / divisor) + "." + fraction + std::string(unit);
}

const char* outcomeText(std::uint8_t code) {
    switch (code) {
        case 0: return "试验完成";
        case 1: return "未找到谐振点";
        case 2: return "升压不成功";
        default: return "";
    }
}

void writeColumns(const RecordReader& in, TestRecord& r) {
    using C = Column;
    r[C::year] = integerText(in.word(2, C::year));
    const std::uint32_t monthDay = in.word(4, C::month);
    r[C::month] = integerText(monthDay / 100);
    r[C::day] = integerText(monthDay % 100);
    r[C::hour] = integerText(in.word(6, C::hour));
    const std::uint32_t minuteSecond = in.word(8, C::minute);
    r[C::minute] = integerText(minuteSecond / 100);
    r[C::second] = integerText(minuteSecond % 100);
    r[C::numberPart1] = integerText(in.word(10, C::numberPart1));
    r[C::numberPart2] = integerText(in.word(12, C::numberPart2));
    // An unknown outcome code writes the empty text: keeping the old text would show the
    // outcome of whichever test filled this row in an earlier import.
    r[C::result] = outcomeText(in.byte(14, C::result));
    r[C::mode] = in.byte(16, C::mode) == 0 ? "自动方式" : "手动方式";
    r[C::frequency] = scaledText(in.word(18, C::frequency), 100, 2, "HZ");
    r[C::lvOutput] = integerText(in.word(20, C::lvOutput)) + "V";
    r[C::testVoltage] = scaledText(in.word(22, C::testVoltage), 100, 2, "kV");
    r[C::lvCurrent] = scaledText(in.word(24, C::lvCurrent), 10, 1, "A");
    r[C::inductance] = scaledText(in.word(26, C::inductance), 10, 1, "H");
    r[C::capacitance] = scaledText(in.word(28, C::capacitance), 10, 1, "uF");
    r[C::holdHours] = integerText(in.word(32, C::holdHours));
    r[C::holdMinutes] = integerText(in.word(34, C::holdMinutes));
    r[C::holdSeconds] = integerText(in.word(36, C::holdSeconds));
}

struct ZeroFilledColumn {
    Column column;
    std::size_t width;
};

constexpr ZeroFilledColumn zeroFilledColumns[] = {
    {Column::month, 2},  {Column::day, 2},         {Column::hour, 2},
    {Column::minute, 2}, {Column::second, 2},      {Column::numberPart1, 3},
    {Column::numberPart2, 3},
};

}  // namespace

bool hasRecordMarker(ByteBuffer buffer, std::size_t offset) {
    return offset < buffer.size() && buffer.size() - offset >= 2 &&
           buffer[offset] == markerFirstByte && buffer[offset + 1] == markerSecondByte;
}

std::optional<DecodeFailure> decodeRecordExplained(ByteBuffer buffer, std::size_t offset,
                                                   RecordTable& table, int row) {
    TestRecord& record = table.row(row);
    try {
        writeColumns(RecordReader(buffer, offset), record);
    } catch (const PastBuffer& past) {
        return DecodeFailure{DecodeFailure::Kind::pastBuffer, past.column, past.byteOffset};
    }
    for (const auto& [column, width] : zeroFilledColumns) {
        auto filled = zeroFill(record[column], width);
        if (!filled) {
            return DecodeFailure{DecodeFailure::Kind::tooWide, column, 0};
        }
        record[column] = std::move(*filled);
    }
    return std::nullopt;
}

bool decodeRecord(ByteBuffer buffer, std::size_t offset, RecordTable& table, int row) {
    return !decodeRecordExplained(buffer, offset, table, row).has_value();
}

std::optional<std::string> zeroFill(const std::string& text, std::size_t width) {
    if (text.size() > width) {
        return std::nullopt;
    }
    return std::string("000").substr(0, width - text.size()) + text;
}

}  // namespace velmora
