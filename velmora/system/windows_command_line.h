#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velmora {

// The command line of a program for CreateProcessW (Windows only), which the program's start-up
// code splits back into exactly these arguments (UTF-8), whatever they hold.
std::wstring windowsCommandLine(const std::filesystem::path& program,
                                const std::vector<std::string>& arguments);

}  // namespace velmora
