#pragma once

#include <chrono>
#include <optional>

namespace velmora {

// When to try again a call that Word rejected: Word says "retry later" while it is busy (starting,
// or still at an earlier task), and is then asked again every tenth of a second until it has been
// rejecting the call for the patience. A call refused for any other reason is given up at once.
// Nothing means give up: the call fails.
std::optional<std::chrono::milliseconds> retryRejectedCallAfter(
    bool retryLater, std::chrono::milliseconds rejectedFor, std::chrono::milliseconds patience);

}  // namespace velmora
