#pragma once

#include <memory>

#include "office/office_automation.h"

namespace velmora {

// Starts the word processor this machine offers: Microsoft Word, then WPS Writer (both on Windows
// only), then LibreOffice. Throws OfficeFailure when there is none, or when the first one installed
// cannot be started.
std::unique_ptr<OfficeAutomation> startInstalledOffice();

}  // namespace velmora
