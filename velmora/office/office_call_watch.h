#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace velmora {

// Keeps the time of the calls one thread makes to an office. A call waits for the office's
// answer however long it takes, so a thread of the watch's own sees to it that one left
// unanswered for longer than the patience is taken for hung: onHang then runs on the watch's
// thread and ends the office, which ends the call with a failure. One thread serves all the calls
// of an office: a thread started for each of the many calls of a report would cost more than the
// call.
//
// onHang runs without the watch's lock, so it may ask the watch and wait for the threads that
// call through it.
class OfficeCallWatch {
  public:
    OfficeCallWatch(std::chrono::milliseconds patience, std::function<void()> onHang);
    ~OfficeCallWatch();

    OfficeCallWatch(const OfficeCallWatch&) = delete;
    OfficeCallWatch& operator=(const OfficeCallWatch&) = delete;

    void callBegins();
    // The office has answered the running call, if only to say that it is busy: it is alive.
    void officeAnswered();
    // Once it returns, onHang neither runs nor will run for the call that ended.
    void callEnded();
    // Whether a call went unanswered and the office was ended for it.
    bool hung() const;
    std::chrono::milliseconds patience() const { return patience_; }

  private:
    void watch();

    const std::chrono::milliseconds patience_;
    const std::function<void()> onHang_;
    mutable std::mutex mutex_;
    // Wakes the watch's thread: a call begins while it waits for none, or the watch goes.
    std::condition_variable changed_;
    std::condition_variable hangHandled_;
    std::optional<std::chrono::steady_clock::time_point> waitingSince_;
    bool idle_ = false;
    bool handlingHang_ = false;
    bool hung_ = false;
    bool stopping_ = false;
    std::thread watcher_;
};

// One call to the office under the watch, from its start to its answer.
class WatchedCall {
  public:
    explicit WatchedCall(OfficeCallWatch& watch) : watch_(watch) { watch_.callBegins(); }
    ~WatchedCall() { watch_.callEnded(); }

    WatchedCall(const WatchedCall&) = delete;
    WatchedCall& operator=(const WatchedCall&) = delete;

  private:
    OfficeCallWatch& watch_;
};

}  // namespace velmora
