#pragma once

#include <filesystem>
#include <system_error>

namespace velmora {

// Writes a file's data to the disk; the system's error when it refuses.
std::error_code flushFile(const std::filesystem::path& file);

// Writes a folder's entries to the disk, so that a name given in it stays after a power cut.
// Nothing to do on Windows, where NTFS journals the entries itself.
std::error_code flushFolder(const std::filesystem::path& folder);

}  // namespace velmora
