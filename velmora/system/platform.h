#pragma once

namespace velmora {

// Which file-system and shell conventions a path or command follows; tests build the other
// platform's forms on any host.
enum class Platform { windows, posix };

#ifdef _WIN32
inline constexpr Platform hostPlatform = Platform::windows;
#else
inline constexpr Platform hostPlatform = Platform::posix;
#endif

}  // namespace velmora
