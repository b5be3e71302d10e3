#pragma once

#include <memory>

#include "office/office_automation.h"

namespace velmora {

// Starts the word processor this machine offers; throws OfficeFailure when there is none.
std::unique_ptr<OfficeAutomation> startInstalledOffice();

}  // namespace velmora
