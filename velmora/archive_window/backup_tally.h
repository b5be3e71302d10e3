#pragma once

#include <QString>
#include <QStringList>

#include "archive/archive.h"
#include "archive_window/failure_notice.h"

namespace velmora {

// What an add of backup files or a merge of another archive did, backup by backup.
struct BackupTally {
    int stored = 0;       // backups whose records went into the archive
    int alreadyHeld = 0;  // backups the archive held before
    int newRecords = 0;
    int knownRecords = 0;
    QStringList problems;  // one line each: the backup, then what went wrong
    bool cancelled = false;
    QString lost;  // why the connection was cut, which ended the command

    // Counts the outcome of `backup`, with what its file lacked.
    void count(const QString& backup, const AddOutcome& outcome);
    // A backup left out, and why.
    void refuse(const QString& backup, const QString& why);
    // Neither cancelled nor cut short: the next backup may follow.
    bool goesOn() const { return !cancelled && lost.isEmpty(); }
};

enum class BackupCommand { add, merge };

// The notice that tells the operator what `tally` holds, in the words of `command`.
FailureNotice backupSummary(const BackupTally& tally, BackupCommand command);

}  // namespace velmora
