#pragma once

#include <chrono>
#include <memory>

#include "office/office_automation.h"

namespace velmora {

// Starts a private LibreOffice of its own for one export; nothing when LibreOffice is not
// installed. Throws OfficeFailure when it is installed but cannot be started. An office that
// takes longer than callPatience to answer one call is killed and the call fails.
std::unique_ptr<OfficeAutomation> startLibreOffice(
    std::chrono::milliseconds callPatience = std::chrono::seconds(30));

}  // namespace velmora
