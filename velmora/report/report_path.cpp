#include "report/report_path.h"

#include <cstdio>

namespace velmora {
namespace {

char separator(Platform platform) {
    return platform == Platform::windows ? '\\' : '/';
}

// The name of a file's copy: the name itself for copy 1, else with "-2", "-3", … appended.
std::string copyName(const std::string& name, int copyNumber) {
    return copyNumber > 1 ? name + "-" + std::to_string(copyNumber) : name;
}

}  // namespace

// A folder at the root of a drive or of the file system already ends with its separator.
std::string joinPath(const std::string& folder, const std::string& name, Platform platform) {
    const char sep = separator(platform);
    if (!folder.empty() && folder.back() == sep) {
        return folder + name;
    }
    return folder + sep + name;
}

std::string templatePath(const std::string& programFolder, Platform platform) {
    return joinPath(programFolder, "bg.doc", platform);
}

std::string reportFolder(const std::string& programFolder, Platform platform) {
    return joinPath(programFolder, "temp", platform);
}

std::string timeStamp(const LocalTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

std::string reportPath(const std::string& reportFolder, const std::string& name,
                       const std::string& extension, int copyNumber, Platform platform) {
    return joinPath(reportFolder, copyName(name, copyNumber) + extension, platform);
}

}  // namespace velmora
