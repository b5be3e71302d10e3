/*
 * Runs a watcher thread that sleeps until a statement is armed, then wakes at the notice time to
 * tell the operator once, and at the silence limit to call the cut function once. The four flags
 * and the arm time are shared under one mutex with arm(), disarm(), cut() and the destructor.
 */
#include "archive/server_silence_watch.h"

#include "archive/archive_waits.h"

namespace velmora {

ServerSilenceWatch::ServerSilenceWatch(std::string waitingFor, std::function<void()> cut)
    : waitingFor_(std::move(waitingFor)), cut_(std::move(cut)), thread_([this] { watch(); }) {}

ServerSilenceWatch::~ServerSilenceWatch() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ServerSilenceWatch::arm() {
    {
        const std::lock_guard lock(mutex_);
        armed_ = true;
        // Each arm restarts both deadlines and allows a fresh notice.
        told_ = false;
        armedAt_ = std::chrono::steady_clock::now();
    }
    changed_.notify_all();
}

void ServerSilenceWatch::disarm() {
    // Taken while a notice or cut is under way: after it, neither reaches this statement.
    const std::lock_guard lock(mutex_);
    armed_ = false;
}

bool ServerSilenceWatch::cut() const {
    const std::lock_guard lock(mutex_);
    return cutDone_;
}

void ServerSilenceWatch::watch() {
    const auto noticeDelay = archiveWaitNoticeDelay();
    const auto silenceLimit = archiveSilenceLimit();
    std::unique_lock lock(mutex_);
    while (!ending_) {
        // Once a cut is done the watch stays idle until it ends, since arming again never clears
        // cutDone_.
        if (!armed_ || cutDone_) {
            changed_.wait(lock);
            continue;
        }
        const auto noticeAt = armedAt_ + noticeDelay;
        const auto cutAt = armedAt_ + silenceLimit;
        const auto now = std::chrono::steady_clock::now();
        if (now >= cutAt) {
            cutDone_ = true;
            cut_();
        } else if (now >= noticeAt && !told_) {
            told_ = true;
            tellArchiveWait("正在等待" + waitingFor_ + "回答（最多 " +
                            std::to_string(silenceLimit.count()) + " 秒）…");
        } else {
            // arm() or the destructor wakes this early; a disarm is only seen when the deadline
            // passes and the loop reads the state again.
            changed_.wait_until(lock, told_ ? cutAt : noticeAt);
        }
    }
}

}  // namespace velmora
