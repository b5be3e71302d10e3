#pragma once

#include <chrono>
#include <memory>

#include "office/office_automation.h"

// LibreOffice is reached through a plugin loaded at the first export, so that the programs start
// and work on a machine without it: only the plugin links LibreOffice's libraries.

#ifdef _WIN32
#define VELMORA_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define VELMORA_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace velmora {

// The plugin's one entry: starts a private LibreOffice for one export, as startLibreOffice()
// does; null when LibreOffice is not installed. Throws OfficeFailure.
using LibreOfficeFactory = OfficeAutomation* (*)(long long callPatienceMilliseconds);
inline constexpr const char* libreOfficeFactoryName = "velmoraStartLibreOffice";

// Loads the plugin (once, for the rest of the run) and starts LibreOffice through it; nothing
// when the plugin, LibreOffice's libraries or LibreOffice itself are not installed.
std::unique_ptr<OfficeAutomation> startLibreOfficePlugin(
    std::chrono::milliseconds callPatience = std::chrono::seconds(30));

}  // namespace velmora
