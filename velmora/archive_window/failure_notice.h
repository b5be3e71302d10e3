#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// A notice of what a command did, with the failures met on the way.
struct FailureNotice {
    QString prompt;   // the outcome, then the first few failures and a count of the rest
    QString details;  // every failure in full, to unfold and copy; empty without failures
};

// Lists at most `listed` failures in the prompt, each cut to a line's length, so that the box
// stays within the screen however many files failed.
FailureNotice failureNotice(const QString& outcome, const QStringList& failures, int listed = 5);

}  // namespace velmora
