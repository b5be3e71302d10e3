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

// The name of a file's copy: the name itself for copy 1, else with "-2", "-3", … appended.
std::string copyName(const std::string& name, int copyNumber);

// Where in the report folder a report saved at the given time goes. A copy number above 1 tells
// apart reports saved within the same second ("-2", "-3", ...), so that no report is ever
// written over.
std::string reportPath(const std::string& reportFolder, const LocalTime& time,
                       Platform platform = hostPlatform, int copyNumber = 1);

// The folder joined with a name in it.
std::string joinPath(const std::string& folder, const std::string& name,
                     Platform platform = hostPlatform);

}  // namespace velmora
