/*
 * Derives every archive time limit from one wait limit read from the environment, and keeps one
 * operator notice callback that any thread may set or call under one mutex. The statement and
 * silence limits are multiples of the wait limit, and the notice delay is half of it, capped at 5
 * s.
 */
#include "archive/archive_waits.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <mutex>
#include <utility>

namespace velmora {
namespace {

std::mutex noticeMutex;
std::function<void(const std::string&)>& waitNotice() {
    static std::function<void(const std::string&)> notice;
    return notice;
}

}  // namespace

std::chrono::seconds archiveWaitLimit() {
    bool valid = false;
    const int seconds = qEnvironmentVariableIntValue("VELMORA_ARCHIVE_WAIT_SECONDS", &valid);
    // An unset, unparsable or out-of-range value such as 0 or 5000 gives 60 s.
    return std::chrono::seconds(valid && seconds >= 1 && seconds <= 3600 ? seconds : 60);
}

std::chrono::seconds archiveStatementLimit() {
    return 2 * archiveWaitLimit();
}

std::chrono::milliseconds archiveWaitNoticeDelay() {
    // A 4 s wait limit gives 2000 ms, and the default 60 s gives 5000 ms.
    return std::min<std::chrono::milliseconds>(std::chrono::seconds(5),
                                               std::chrono::milliseconds(archiveWaitLimit()) / 2);
}

std::chrono::seconds archiveSilenceLimit() {
    return archiveStatementLimit() + archiveWaitLimit();
}

void setArchiveWaitNotice(std::function<void(const std::string& notice)> notice) {
    const std::lock_guard lock(noticeMutex);
    waitNotice() = std::move(notice);
}

void tellArchiveWait(const std::string& notice) {
    // The lock is held while the callback runs, so a callback that calls either function here
    // deadlocks.
    const std::lock_guard lock(noticeMutex);
    if (waitNotice()) {
        waitNotice()(notice);
    }
}

}  // namespace velmora
