#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// The name of an export's own folder, which is also its office's pipe name: "velmora-export-"
// and 32 hexadecimal digits of the 16 random bytes, so that no other user can tell it in advance.
std::string exportName(const std::array<std::uint8_t, 16>& randomBytes);
// A name no other export on this machine takes, from the system's source of randomness.
std::string newExportName();

// The export folder an entry of the profile cache belongs to, read from the entry's name: the
// export's folder itself, or a file named after the export ("<export name>.<anything>").
// Nothing for any other name.
std::optional<std::string> exportOfEntry(const std::string& entryName);

// Whether an office start took so long that the kept profile it started with is to be taken as
// damaged: more than three times the usual (middle) one of the starts before it. Nothing is
// suspect before any start has been seen.
bool startIsSuspect(std::chrono::milliseconds start,
                    std::vector<std::chrono::milliseconds> earlierStarts);

}  // namespace velmora
