#pragma once

#include <string>
#include <system_error>

namespace velmora {

// Creates an empty file, only when no file of that name exists yet; the system's error when it
// cannot. The path is UTF-8.
std::error_code createNewFile(const std::string& path);

}  // namespace velmora
