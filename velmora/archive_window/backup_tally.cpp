/*
 * Collects what an add of backup files or a merge did, backup by backup, and turns it into one
 * notice. As each backup is handled, count and refuse fill a BackupTally. The command that drives
 * them sets cancelled or lost when it ends early. backupSummary then reads the finished tally,
 * picks the add or merge words, and hands the problem lines to the notice's failure list.
 */
#include "archive_window/backup_tally.h"

#include <QDir>

#include "record/backup_import.h"
#include "system/shown_text.h"

namespace velmora {
namespace {

// Three texts that differ between add and merge; backupSummary fills their placeholders in the
// order their field comments give.
struct CommandWords {
    QString outcome;      // with the backups, new records and known records
    QString alreadyHeld;  // with the backups the archive held
    QString leftOut;      // what a cancel or a lost connection left undone
};

CommandWords wordsOf(BackupCommand command) {
    if (command == BackupCommand::add) {
        return {QStringLiteral("添加了 %1 个备份文件：%2 条新记录，%3 条记录已在档案中。"),
                QStringLiteral("%1 个文件以前已添加过。"),
                QStringLiteral("正在添加的文件没有存入，其余的文件没有添加。")};
    }
    // Any command other than add takes the merge words.
    return {QStringLiteral("合并了 %1 个备份文件：%2 条新记录，%3 条记录已在档案中。"),
            QStringLiteral("%1 个备份文件本档案已有。"),
            QStringLiteral("正在合并的备份文件没有存入，其余的没有合并。")};
}

}  // namespace

// A backup already held only raises alreadyHeld; its records are not counted. Any other backup
// counts as stored even when stoppedAt is set, so a partly read backup adds its records and also a
// problem line.
void BackupTally::count(const QString& backup, const AddOutcome& outcome) {
    if (outcome.alreadyAdded) {
        ++alreadyHeld;
        return;
    }
    ++stored;
    newRecords += outcome.newRecords;
    knownRecords += outcome.knownRecords;
    if (outcome.stoppedAt) {
        refuse(backup, QString::fromStdString(*outcome.stoppedAt));
    }
    if (outcome.moreRecordsIgnored) {
        refuse(backup, QString::fromStdString(moreRecordsIgnoredText()));
    }
}

void BackupTally::refuse(const QString& backup, const QString& why) {
    // A name's control characters shown, never a line of their own.
    problems << QString::fromStdString(
                    visibleText(QDir::toNativeSeparators(backup).toStdString())) +
                    QStringLiteral("：") + why;
}

FailureNotice backupSummary(const BackupTally& tally, BackupCommand command) {
    const CommandWords words = wordsOf(command);
    // Example: 3 backups, 120 new and 40 known records fill %1, %2 and %3 in that order.
    QString report = words.outcome.arg(tally.stored).arg(tally.newRecords).arg(tally.knownRecords);
    if (tally.alreadyHeld > 0) {
        report += QLatin1Char('\n') + words.alreadyHeld.arg(tally.alreadyHeld);
    }
    if (tally.cancelled) {
        report += QStringLiteral("\n已取消：") + words.leftOut;
    }
    // A lost connection's reason takes its own line, followed by what was left undone.
    if (!tally.lost.isEmpty()) {
        report += QLatin1Char('\n') + tally.lost + QLatin1Char('\n') + words.leftOut;
    }
    return failureNotice(report, tally.problems);
}

}  // namespace velmora
