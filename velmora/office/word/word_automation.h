#pragma once

#include <chrono>
#include <memory>

#include "office/office_automation.h"

namespace velmora {

// Starts an invisible Microsoft Word of its own for one export (Windows only); nothing when Word
// is not installed. Throws OfficeFailure when it is installed but cannot be started. Word may stay
// busy, or leave a call unanswered, for up to the patience before the export gives up.
std::unique_ptr<OfficeAutomation> startWord(
    std::chrono::milliseconds callPatience = std::chrono::seconds(30));

// The same for WPS Writer, which answers with Word's object model under classes of its own
// ("KWPS.Application", in older versions "WPS.Application").
std::unique_ptr<OfficeAutomation> startWpsWriter(
    std::chrono::milliseconds callPatience = std::chrono::seconds(30));

}  // namespace velmora
