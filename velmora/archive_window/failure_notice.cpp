#include "archive_window/failure_notice.h"

namespace velmora {
namespace {

constexpr qsizetype longestLine = 200;

// The start and the end of a long failure: the file's folder and its reason's end may both tell.
QString shortened(const QString& failure) {
    if (failure.size() <= longestLine) {
        return failure;
    }
    const qsizetype kept = longestLine / 2;
    return failure.left(kept) + QStringLiteral("…") + failure.right(kept);
}

}  // namespace

FailureNotice failureNotice(const QString& outcome, const QStringList& failures, int listed) {
    FailureNotice notice{outcome, {}};
    if (failures.isEmpty()) {
        return notice;
    }
    for (qsizetype i = 0; i < failures.size() && i < listed; ++i) {
        notice.prompt += QLatin1Char('\n') + shortened(failures[i]);
    }
    if (failures.size() > listed) {
        notice.prompt += QStringLiteral("\n……还有 %1 条，共 %2 条，全部列在详细信息中。")
                             .arg(failures.size() - listed)
                             .arg(failures.size());
    }
    notice.details = failures.join(QLatin1Char('\n'));
    return notice;
}

}  // namespace velmora
