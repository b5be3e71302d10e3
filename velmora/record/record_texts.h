#pragma once

#include <string>

#include "record/test_record.h"

namespace velmora {

// The test number as the list, the detail window and the report show it: "012-345".
std::string testNumberText(const TestRecord& record);

// The hold time as the detail window and the report show it: "00时05分30秒".
std::string holdTimeText(const TestRecord& record);

}  // namespace velmora
