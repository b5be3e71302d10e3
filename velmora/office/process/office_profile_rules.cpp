/*
 * Builds and reads export names of the form velmora-export-<id>-<start>-<number>, which tie a
 * folder to the process that made it. It also tells whether that process has ended, and whether an
 * office start was slow enough to be suspect. exportOwner reverses exportName, and also accepts a
 * '.'-suffixed name of the same export.
 */
#include "office/process/office_profile_rules.h"

#include <algorithm>
#include <charconv>

namespace velmora {
namespace {

constexpr std::string_view exportPrefix = "velmora-export-";

// Reads a decimal number and the '-' after it; false when either is missing.
bool readNumber(std::string_view& text, std::uint64_t& number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // A number counts only if it has at least one digit and is followed by '-'. For "12-34-5" this
    // reads 12 and leaves "34-5".
    if (error != std::errc() || end == text.data() || end == text.data() + text.size() ||
        *end != '-') {
        return false;
    }
    text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
    return true;
}

}  // namespace

std::string exportName(const ProcessIdentity& owner, unsigned number) {
    return std::string(exportPrefix) + std::to_string(owner.id) + "-" +
           std::to_string(owner.started) + "-" + std::to_string(number);
}

std::optional<ProcessIdentity> exportOwner(const std::string& entryName) {
    std::string_view rest = entryName;
    if (!rest.starts_with(exportPrefix)) {
        return std::nullopt;
    }
    rest.remove_prefix(exportPrefix.size());
    ProcessIdentity owner;
    if (!readNumber(rest, owner.id) || !readNumber(rest, owner.started)) {
        return std::nullopt;
    }
    // With no '.', find returns npos and min clamps it to the whole rest; for "5.starts" the count
    // is 1.
    const std::size_t digits = std::min(rest.find('.'), rest.size());
    if (digits == 0 || !std::all_of(rest.begin(), rest.begin() + static_cast<long>(digits),
                                    [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return owner;
}

bool ownerHasEnded(const ProcessIdentity& owner,
                   std::optional<std::uint64_t> startOfProcessWithItsId) {
    // Another start time means the id has passed on to a new process.
    return startOfProcessWithItsId != owner.started;
}

bool startIsSuspect(std::chrono::milliseconds start,
                    std::vector<std::chrono::milliseconds> earlierStarts) {
    if (earlierStarts.empty()) {
        return false;
    }
    // Takes the upper middle for even counts. The vector is a copy, so the reordering by
    // nth_element does not reach the caller.
    const auto middle = earlierStarts.begin() + static_cast<long>(earlierStarts.size() / 2);
    std::nth_element(earlierStarts.begin(), middle, earlierStarts.end());
    // Strictly greater: with a usual start of 500 ms, 1500 ms is not suspect but 1501 ms is. With
    // earlier starts of 500, 9000 and 520 ms the middle is 520, so 1600 > 1560 is suspect.
    return start > 3 * *middle;
}

}  // namespace velmora
