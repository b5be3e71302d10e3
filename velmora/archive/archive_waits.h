#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace velmora {

// How long a program waits on an archive before it gives up: for a lock another program holds
// (SQLite's busy wait, PostgreSQL's lock timeout and the archive's write lock) and for the
// connection to a server. 60 s, or VELMORA_ARCHIVE_WAIT_SECONDS (1 to 3600), which lets a test
// use short ones.
std::chrono::seconds archiveWaitLimit();

// The longest a statement may take: a server ends one after this (its statement timeout), and
// another archive's SQLite statement is interrupted. Twice the wait limit, so that a statement
// that waits for a lock ends with the lock's reason first.
std::chrono::seconds archiveStatementLimit();

// When a wait that lasts is told to the operator, and when a server that gives no answer at all
// is cut off: later than its own statement timeout would end a statement, so that a server that
// still answers ends it in its own words.
std::chrono::milliseconds archiveWaitNoticeDelay();
std::chrono::seconds archiveSilenceLimit();

// Where a program tells the operator what it is waiting for (rcparchive on standard error); none
// by default. Called on the thread that watches the wait, while the waiting one is blocked.
void setArchiveWaitNotice(std::function<void(const std::string& notice)> notice);
void tellArchiveWait(const std::string& notice);

}  // namespace velmora
