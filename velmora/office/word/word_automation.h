#pragma once

#include <memory>

#include "office/office_automation.h"

namespace velmora {

// Starts an invisible Microsoft Word of its own for one export (Windows only); nothing when Word
// is not installed. Throws OfficeFailure when it is installed but cannot be started.
std::unique_ptr<OfficeAutomation> startWord();

}  // namespace velmora
