/*
 * Maps archive records both ways: raw bytes back into a TestRecord, and a TestRecord's display
 * texts into numbers for typed columns. Each number comes from unitsOf, which keeps digits, skips
 * points and stops at the first other character.
 */
#include "archive/archived_record.h"

#include <span>

#include "record/record_decoder.h"
#include "record/record_texts.h"

namespace velmora {
namespace {

// The digits of a display text, its decimal point skipped and its unit left off: "50.05HZ" is
// 5005 hundredths, "120V" 120 volts.
qint64 unitsOf(const std::string& text) {
    qint64 value = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
        } else if (c != '.') {
            // A leading sign or separator ends the scan, so "-5" gives 0 and "1,2" gives 1.
            break;
        }
    }
    return value;
}

int intUnitsOf(const std::string& text) {
    return static_cast<int>(unitsOf(text));
}

std::optional<int> outcomeCode(const std::string& text) {
    // The code is the text's index in outcomeTexts, and an unknown or empty text gives no code.
    for (std::size_t code = 0; code < outcomeTexts.size(); ++code) {
        if (text == outcomeTexts[code]) {
            return static_cast<int>(code);
        }
    }
    return std::nullopt;
}

}  // namespace

TypedFields typedFields(const TestRecord& r) {
    using C = Column;
    TypedFields f;
    for (const Column c : {C::year, C::month, C::day, C::hour, C::minute, C::second}) {
        // Each step shifts the total two digits, so month through second each take two places
        // after the year's digits.
        f.testTime = f.testTime * 100 + unitsOf(r[c]);
    }
    f.numberPart1 = intUnitsOf(r[C::numberPart1]);
    f.numberPart2 = intUnitsOf(r[C::numberPart2]);
    // Any text other than the first mode text, empty included, counts as mode 1.
    f.mode = r[C::mode] == modeTexts[0] ? 0 : 1;
    f.outcome = outcomeCode(r[C::result]);
    f.frequency = intUnitsOf(r[C::frequency]);
    f.lvOutput = intUnitsOf(r[C::lvOutput]);
    f.testVoltage = intUnitsOf(r[C::testVoltage]);
    f.lvCurrent = intUnitsOf(r[C::lvCurrent]);
    f.inductance = intUnitsOf(r[C::inductance]);
    f.capacitance = intUnitsOf(r[C::capacitance]);
    // "1", "2" and "3" give 3600 + 120 + 3 = 3723 seconds.
    f.holdSeconds = unitsOf(r[C::holdHours]) * 3600 + unitsOf(r[C::holdMinutes]) * 60 +
                    unitsOf(r[C::holdSeconds]);
    return f;
}

std::optional<TestRecord> ArchivedRecordDecoder::decode(const QByteArray& raw) {
    // A buffer of the wrong length is refused before any byte is read.
    if (raw.size() != static_cast<qsizetype>(recordSize)) {
        return std::nullopt;
    }
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(raw.data()),
                                              recordSize);
    // The record is decoded into row 0 of the reused scratch_ table; a missing marker or failed
    // decode gives no record.
    if (!hasRecordMarker(bytes, 0) || !decodeRecord(bytes, 0, scratch_, 0)) {
        return std::nullopt;
    }
    return scratch_.row(0);
}

}  // namespace velmora
