#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "archive/archive_location.h"

namespace velmora {

// Exit statuses of rcparchive.
inline constexpr int archiveOk = 0;
inline constexpr int archivePartly = 1;  // some files not added or damaged; check found problems
inline constexpr int archiveCannotRun = 2;

// rcparchive's whole behaviour, with the arguments after the program name. Without --archive
// it works on the configured archive, which `configured` gives (or fails to give by throwing).
int runRcparchive(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                  ArchiveLocation (*configured)() = configuredArchiveLocation);

}  // namespace velmora
