#pragma once

#include <filesystem>
#include <string>

namespace velmora {

// A UTF-8 path as the file system takes it, on Windows too.
inline std::filesystem::path fileSystemPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// A path as UTF-8 text, on Windows too.
inline std::string utf8Path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

}  // namespace velmora
