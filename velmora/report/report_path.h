#pragma once

#include <string>

#include "report/local_time.h"
#include "system/platform.h"

namespace velmora {

// The report template beside the program.
std::string templatePath(const std::string& programFolder, Platform platform = hostPlatform);

// The folder beside the program that receives the reports.
std::string reportFolder(const std::string& programFolder, Platform platform = hostPlatform);

// "YYYYMMDD-HHMMSS" on the 24-hour clock, whatever the regional settings say.
std::string timeStamp(const LocalTime& time);

// Where in the report folder the report file of the given name and extension goes. A copy
// number above 1 tells apart reports of the same name ("-2", "-3", ...), so that no report is
// ever written over.
std::string reportPath(const std::string& reportFolder, const std::string& name,
                       const std::string& extension, int copyNumber = 1,
                       Platform platform = hostPlatform);

// The folder joined with a name in it.
std::string joinPath(const std::string& folder, const std::string& name,
                     Platform platform = hostPlatform);

}  // namespace velmora
