/*
 * Times each office call on one watcher thread that sleeps while no call waits, and otherwise
 * sleeps until the waiting start plus the patience. callBegins sets that start, officeAnswered
 * moves it later, and callEnded clears it and waits until any running onHang has finished.
 */
#include "office/office_call_watch.h"

namespace velmora {

// watcher_ is declared last, so the thread starts only after every field it reads is set.
OfficeCallWatch::OfficeCallWatch(std::chrono::milliseconds patience, std::function<void()> onHang)
    : patience_(patience), onHang_(std::move(onHang)), watcher_([this] { watch(); }) {}

OfficeCallWatch::~OfficeCallWatch() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_one();
    watcher_.join();
}

void OfficeCallWatch::callBegins() {
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        waitingSince_ = std::chrono::steady_clock::now();
        wake = idle_;
    }
    // A watcher waiting for an earlier call's deadline finds this one when it wakes: the
    // deadline only ever moves later.
    if (wake) {
        changed_.notify_one();
    }
}

void OfficeCallWatch::officeAnswered() {
    const std::lock_guard lock(mutex_);
    if (waitingSince_) {
        waitingSince_ = std::chrono::steady_clock::now();
    }
}

void OfficeCallWatch::callEnded() {
    std::unique_lock lock(mutex_);
    waitingSince_.reset();
    hangHandled_.wait(lock, [this] { return !handlingHang_; });
}

bool OfficeCallWatch::hung() const {
    const std::lock_guard lock(mutex_);
    return hung_;
}

void OfficeCallWatch::watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!waitingSince_) {
            idle_ = true;
            changed_.wait(lock);
            idle_ = false;
            continue;
        }
        const auto deadline = *waitingSince_ + patience_;
        // Waking early, spuriously or after officeAnswered moved the start, the loop reads the
        // deadline afresh.
        if (std::chrono::steady_clock::now() < deadline) {
            changed_.wait_until(lock, deadline);
            continue;
        }
        hung_ = true;
        // Clearing the start means the next pass finds no call, so onHang runs at most once for
        // each call.
        waitingSince_.reset();
        handlingHang_ = true;
        lock.unlock();
        onHang_();
        lock.lock();
        handlingHang_ = false;
        hangHandled_.notify_all();
    }
}

}  // namespace velmora
