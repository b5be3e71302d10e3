#pragma once

#include <string>

namespace velmora {

// Creates an empty file, only when no file of that name exists yet; 0 or the error number. The
// path is UTF-8.
int createNewFile(const std::string& path);

}  // namespace velmora
