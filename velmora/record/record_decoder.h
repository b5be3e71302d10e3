#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "record/test_record.h"

namespace velmora {

using ByteBuffer = std::span<const std::uint8_t>;

inline constexpr std::size_t recordSize = 40;
inline constexpr std::uint8_t markerFirstByte = 0xAA;
inline constexpr std::uint8_t markerSecondByte = 0x55;

// True when the record at offset starts with 0xAA 0x55. A marker byte past the buffer counts
// as no marker: the caller ends its scan either way.
bool hasRecordMarker(ByteBuffer buffer, std::size_t offset);

// Why a record could not be decoded.
struct DecodeFailure {
    enum class Kind { pastBuffer, tooWide };
    Kind kind;
    Column column;           // the column being written or zero-filled when it failed
    std::size_t byteOffset;  // pastBuffer: the offset, within the record, of the missing byte
};

// Decodes the record at offset into row `row` of the table. Columns written before a failure
// keep their new texts. Returns the failure, or nothing on success.
std::optional<DecodeFailure> decodeRecordExplained(ByteBuffer buffer, std::size_t offset,
                                                   RecordTable& table, int row);

// The same decoding, reduced to success or failure.
bool decodeRecord(ByteBuffer buffer, std::size_t offset, RecordTable& table, int row);

// Left-pads text with zeros to width 2 or 3; nothing when the text is longer than width.
std::optional<std::string> zeroFill(const std::string& text, std::size_t width);
// The same on the text itself, which the decoder's hot path keeps; false leaves it as it was.
bool zeroFillInPlace(std::string& text, std::size_t width);

}  // namespace velmora
