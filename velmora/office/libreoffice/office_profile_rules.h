#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// The name of an export's own folder: "velmora-export-" and 32 hexadecimal digits of the 16
// random bytes, so that no other user can tell it in advance.
std::string exportName(const std::array<std::uint8_t, 16>& randomBytes);
// A name no other export on this machine takes, from the system's source of randomness.
std::string newExportName();
// A name for an export office's pipe, "velmora-pipe-" and 32 random hexadecimal digits drawn
// apart from the export's name: every user sees the pipe's name on the office's command line,
// and it must tell nothing of the export's folder.
std::string newPipeName();

// The export folder an entry of the profile cache belongs to, read from the entry's name: the
// export's folder itself, or a file named after the export ("<export name>.<anything>").
// Nothing for any other name.
std::optional<std::string> exportOfEntry(const std::string& entryName);

// Whether the office's starts with the kept profile, the oldest first, tell that the profile is
// damaged: each of the last three took more than three times the usual (middle) one of the starts
// before them. One slow start, or two, is what a busy machine gives.
bool profileLooksDamaged(const std::vector<std::chrono::milliseconds>& starts);

// A URL as the office's bootstrap variables (UserInstallation and the like) take it literally: the
// office expands "$NAME" and "${…}" in their values, so that a folder named "$HOME" would send it
// to another folder; a backslash before every "$" and every backslash keeps each as it is.
std::string literalBootstrapValue(const std::string& url);

}  // namespace velmora
