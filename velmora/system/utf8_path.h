#pragma once

#include <filesystem>
#include <string>

namespace velmora {

// A UTF-8 path as the file system takes it, on Windows too.
inline std::filesystem::path fileSystemPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace velmora
