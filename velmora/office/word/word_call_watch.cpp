/*
 * Times each call to Word on a thread of the watch's own. callBegins starts a clock, wordAnswered
 * restarts it, callEnded stops it, and the thread runs onHang when the clock reaches the patience
 * unchanged. All of this state sits under one mutex, and every change wakes the thread so it waits
 * on the new deadline.
 */
#include "office/word/word_call_watch.h"

namespace velmora {

WordCallWatch::WordCallWatch(std::chrono::milliseconds patience, std::function<void()> onHang)
    : patience_(patience), onHang_(std::move(onHang)), watcher_([this] { watch(); }) {}

WordCallWatch::~WordCallWatch() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_one();
    watcher_.join();
}

void WordCallWatch::callBegins() {
    {
        const std::lock_guard lock(mutex_);
        waitingSince_ = std::chrono::steady_clock::now();
    }
    changed_.notify_one();
}

void WordCallWatch::wordAnswered() {
    {
        const std::lock_guard lock(mutex_);
        // Only a running call is refreshed, so an answer that comes after callEnded or after a
        // hang starts no clock.
        if (waitingSince_) {
            waitingSince_ = std::chrono::steady_clock::now();
        }
    }
    changed_.notify_one();
}

void WordCallWatch::callEnded() {
    {
        const std::lock_guard lock(mutex_);
        waitingSince_.reset();
    }
    changed_.notify_one();
}

bool WordCallWatch::hung() const {
    const std::lock_guard lock(mutex_);
    return hung_;
}

void WordCallWatch::watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!waitingSince_) {
            changed_.wait(lock, [this] { return stopping_ || waitingSince_.has_value(); });
            continue;
        }
        const auto since = *waitingSince_;
        // For example, with a patience of 300 ms and an answer at 250 ms, the deadline moves from
        // 300 ms to 550 ms.
        const bool changed = changed_.wait_until(
            lock, since + patience_, [&] { return stopping_ || waitingSince_ != since; });
        if (!changed) {
            hung_ = true;
            // Clearing the clock makes one hang run onHang once. Dropping the lock lets callEnded
            // and wordAnswered go on while onHang ends Word.
            waitingSince_.reset();
            lock.unlock();
            onHang_();
            lock.lock();
        }
    }
}

std::optional<std::chrono::milliseconds> retryRejectedCallAfter(
    bool retryLater, std::chrono::milliseconds rejectedFor, std::chrono::milliseconds patience) {
    if (!retryLater || rejectedFor >= patience) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(100);
}

}  // namespace velmora
