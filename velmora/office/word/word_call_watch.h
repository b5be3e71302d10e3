#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace velmora {

// Keeps the time of the calls one thread makes to Word. A call waits for Word's answer however
// long it takes, so a thread of the watch's own sees to it that one left unanswered for longer
// than the patience is taken for hung: onHang then runs on the watch's thread and ends Word,
// which ends the call with a failure.
class WordCallWatch {
  public:
    WordCallWatch(std::chrono::milliseconds patience, std::function<void()> onHang);
    ~WordCallWatch();

    WordCallWatch(const WordCallWatch&) = delete;
    WordCallWatch& operator=(const WordCallWatch&) = delete;

    void callBegins();
    // Word has answered the running call, if only to say that it is busy: it is alive.
    void wordAnswered();
    void callEnded();
    // Whether a call went unanswered and Word was ended for it.
    bool hung() const;
    std::chrono::milliseconds patience() const { return patience_; }

  private:
    void watch();

    const std::chrono::milliseconds patience_;
    const std::function<void()> onHang_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::chrono::steady_clock::time_point> waitingSince_;
    bool hung_ = false;
    bool stopping_ = false;
    std::thread watcher_;
};

// One call to Word under the watch, from its start to its answer.
class WatchedWordCall {
  public:
    explicit WatchedWordCall(WordCallWatch& watch) : watch_(watch) { watch_.callBegins(); }
    ~WatchedWordCall() { watch_.callEnded(); }

    WatchedWordCall(const WatchedWordCall&) = delete;
    WatchedWordCall& operator=(const WatchedWordCall&) = delete;

  private:
    WordCallWatch& watch_;
};

// When to try again a call that Word rejected: Word says "retry later" while it is busy (starting,
// or still at an earlier task), and is then asked again every tenth of a second until it has been
// rejecting the call for the patience. A call refused for any other reason is given up at once.
// Nothing means give up: the call fails.
std::optional<std::chrono::milliseconds> retryRejectedCallAfter(
    bool retryLater, std::chrono::milliseconds rejectedFor, std::chrono::milliseconds patience);

}  // namespace velmora
