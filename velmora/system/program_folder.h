#pragma once

#include <filesystem>

namespace velmora {

// The folder of the running program's executable; empty when the system cannot tell.
std::filesystem::path programFolder();

}  // namespace velmora
