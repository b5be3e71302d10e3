#pragma once

#include <string>
#include <vector>

#include "local_time.h"

namespace velmora {

enum class Platform { windows, posix };

#ifdef _WIN32
inline constexpr Platform hostPlatform = Platform::windows;
#else
inline constexpr Platform hostPlatform = Platform::posix;
#endif

// The report template beside the program.
std::string templatePath(const std::string& programFolder, Platform platform = hostPlatform);

// The folder beside the program that receives the reports.
std::string reportFolder(const std::string& programFolder, Platform platform = hostPlatform);

// "YYYYMMDD-HHMMSS" on the 24-hour clock, whatever the regional settings say.
std::string timeStamp(const LocalTime& time);

// Where in the report folder a report saved at the given time goes. A copy number above 1 tells
// apart reports saved within the same second ("-2", "-3", ...), so that no report is ever
// written over.
std::string reportPath(const std::string& reportFolder, const LocalTime& time,
                       Platform platform = hostPlatform, int copyNumber = 1);

// The folder joined with a name in it.
std::string joinPath(const std::string& folder, const std::string& name,
                     Platform platform = hostPlatform);

// The process that opens a saved report in the desktop's application for it, started without
// waiting for it. On Windows the pieces are joined into one command line and carry their own
// quotes; elsewhere every argument reaches the program as it stands, with no shell in between.
struct OpenerCommand {
    std::string program;
    std::vector<std::string> arguments;

    bool operator==(const OpenerCommand&) const = default;
};

OpenerCommand openDocumentCommand(const std::string& reportPath, Platform platform = hostPlatform);

// The arguments joined into the one line of text that the Windows shell is handed after the
// program's name.
std::string argumentLine(const OpenerCommand& command);

}  // namespace velmora
