#pragma once

#include <QString>

#include <optional>

#include "archive/test_object.h"

namespace velmora {

// A voltage in hundredths of a kilovolt or a frequency in hundredths of a hertz, as the record
// shows it: "52.50".
QString hundredthsText(qint64 hundredths);
// The largest value a record holds in hundredths (test voltage, frequency): 655.35. A
// requirement above it could never be met: most likely volts typed where kilovolts are meant.
inline constexpr qint64 largestRecordedHundredths = 65535;

// "52.5", "52.50" or "52", read as text and never through floating point, blanks around it
// ignored; nothing for any other text (a third decimal, a sign, a unit) or a value above
// largestRecordedHundredths.
std::optional<qint64> parseHundredths(const QString& text);

// A withstand time as H:MM:SS: "1:00:00".
QString holdTimeText(qint64 seconds);
// "1:00:00" or "0:05:30", blanks around it ignored; nothing for any other text.
std::optional<qint64> parseHoldTime(const QString& text);

// What the object list shows of a requirement: "电压≥52.50kV，耐压≥1:00:00，频率20.00–300.00Hz",
// each part only when set; "无要求" for none.
QString requirementText(const TestRequirement& requirement);

}  // namespace velmora
