#pragma once

#include <memory>

#include "office_automation.h"

namespace velmora {

// Starts a private LibreOffice of its own for one export; nothing when LibreOffice is not
// installed. Throws OfficeFailure when it is installed but cannot be started.
std::unique_ptr<OfficeAutomation> startLibreOffice();

}  // namespace velmora
