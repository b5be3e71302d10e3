#pragma once

#include <array>
#include <string>
#include <string_view>

#include "record/test_record.h"

namespace velmora {

// The outcome texts by the record's outcome code 0, 1 and 2; any other code shows the empty text.
// The archive stores and filters by these codes.
inline constexpr std::array<std::string_view, 3> outcomeTexts = {"试验完成", "未找到谐振点",
                                                                 "升压不成功"};

// The mode texts by the record's mode code: 0 automatic, any other manual (stored as 1).
inline constexpr std::array<std::string_view, 2> modeTexts = {"自动方式", "手动方式"};

// The test number as the list, the detail window and the report show it: "012-345".
std::string testNumberText(const TestRecord& record);

// The hold time as the detail window and the report show it: "00时05分30秒".
std::string holdTimeText(const TestRecord& record);

}  // namespace velmora
