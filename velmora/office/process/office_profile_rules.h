#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// A process, told apart from a later one that is given the same id by its start time.
struct ProcessIdentity {
    std::uint64_t id = 0;
    std::uint64_t started = 0;

    bool operator==(const ProcessIdentity&) const = default;
};

// The name of an export's own folder, which is also its office's pipe name: it tells which
// program made it, so that what the export leaves behind can go once that program has ended.
std::string exportName(const ProcessIdentity& owner, unsigned number);

// The program that made an entry of the profile cache, read from the entry's name: an export's
// folder, or a file named after the export ("<export name>.<anything>"). Nothing for any other
// name.
std::optional<ProcessIdentity> exportOwner(const std::string& entryName);

// Whether the program that made an export has ended, given the start time of the process that
// now has its id (nothing when no process with the id runs).
bool ownerHasEnded(const ProcessIdentity& owner,
                   std::optional<std::uint64_t> startOfProcessWithItsId);

// Whether an office start took so long that the kept profile it started with is to be taken as
// damaged: more than three times the usual (middle) one of the starts before it. Nothing is
// suspect before any start has been seen.
bool startIsSuspect(std::chrono::milliseconds start,
                    std::vector<std::chrono::milliseconds> earlierStarts);

}  // namespace velmora
