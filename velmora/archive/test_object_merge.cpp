// Taking the test objects of another archive: each step looks at what this archive holds
// already, so that a merge cut short and run again ends as one uninterrupted merge does.
#include "archive/test_object_merge.h"

#include <QSqlQuery>

#include <algorithm>

#include "archive/test_object_rows.h"
#include "system/operator_failure.h"

namespace velmora {
namespace {

QString quoted(const QString& text) {
    return QStringLiteral("“") + text + QStringLiteral("”");
}

void tell(const MergeWatch& watch, const QString& notice) {
    if (watch.objectNotice) {
        watch.objectNotice(notice);
    }
}

// The claims of the other archive's object added to this archive's object of the same name, one
// at a time, so that one that overlaps leaves the others in.
void mergeClaims(Archive& archive, const TestObject& theirs, const MergeWatch& watch) {
    for (const NumberClaim& claim : theirs.claims) {
        TestObject ours = *archive.testObject(theirs.name);
        if (std::any_of(ours.claims.begin(), ours.claims.end(),
                        [&claim](const NumberClaim& own) { return own.overlaps(claim); })) {
            continue;  // the object claims it here already
        }
        ours.claims.push_back(claim);
        try {
            archive.changeTestObject(theirs.name, ours);
        } catch (const ArchiveConnectionLost&) {
            throw;
        } catch (const OperatorFailure& failure) {
            tell(watch, QStringLiteral("试品") + quoted(theirs.name) + QStringLiteral("认领的 ") +
                            claim.text() + QStringLiteral(" 没有合并：") +
                            QString::fromUtf8(failure.what()));
        }
    }
}

}  // namespace

void mergeTestObjects(Archive& archive, const ArchiveConnection& other, const MergeWatch& watch) {
    // By id: in the order the other archive got them.
    for (auto& [id, theirs] : readTestObjects(other, QStringLiteral("1 = 1"))) {
        const std::optional<TestObject> ours = archive.testObject(theirs.name);
        if (!ours) {
            try {
                archive.addTestObject(theirs);
                continue;
            } catch (const ArchiveConnectionLost&) {
                throw;
            } catch (const OperatorFailure& failure) {
                // Its claims may overlap ours: the object comes without them, each told.
                std::vector<NumberClaim> claims = std::move(theirs.claims);
                theirs.claims.clear();
                try {
                    archive.addTestObject(theirs);
                } catch (const ArchiveConnectionLost&) {
                    throw;
                } catch (const OperatorFailure& withoutClaims) {
                    tell(watch, QStringLiteral("试品") + quoted(theirs.name) +
                                    QStringLiteral("没有合并：") +
                                    QString::fromUtf8(withoutClaims.what()));
                    continue;
                }
                theirs.claims = std::move(claims);
            }
        } else if (ours->requirement != theirs.requirement) {
            tell(watch, QStringLiteral("试品") + quoted(theirs.name) +
                            QStringLiteral("在两个档案中的要求不同，保留了本档案的要求"));
        }
        mergeClaims(archive, theirs, watch);
    }
}

void mergeHandAssignments(Archive& archive, const ArchiveConnection& other,
                          const MergeWatch& watch) {
    QSqlQuery rows =
        other.run(QStringLiteral("SELECT r.raw, o.name FROM records r"
                                 " LEFT JOIN test_objects o ON o.id = r.object_id"
                                 " WHERE r.object_by_hand = 1 ORDER BY r.id"));
    std::vector<std::pair<QByteArray, std::optional<QString>>> assignments;
    while (rows.next()) {
        assignments.emplace_back(
            rows.value(0).toByteArray(),
            rows.isNull(1) ? std::nullopt : std::optional<QString>(rows.value(1).toString()));
    }
    if (assignments.empty()) {
        return;
    }
    const Archive::TakenAssignments taken = archive.takeHandAssignments(assignments);
    if (taken.keptOwn > 0) {
        tell(watch, QStringLiteral("%1 条记录在本档案中已由人工指定为别的试品，保留了本档案的指定")
                        .arg(taken.keptOwn));
    }
}

}  // namespace velmora
