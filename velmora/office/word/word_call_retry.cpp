/*
 * Decides whether COM should ask a busy Word again: every 100 ms, only while its rejections last
 * less than the patience.
 */
#include "office/word/word_call_retry.h"

namespace velmora {

std::optional<std::chrono::milliseconds> retryRejectedCallAfter(
    bool retryLater, std::chrono::milliseconds rejectedFor, std::chrono::milliseconds patience) {
    if (!retryLater || rejectedFor >= patience) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(100);
}

}  // namespace velmora
