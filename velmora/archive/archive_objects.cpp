// Test objects: their fields and requirements, the test numbers they claim, and which test is of
// which object. A claim takes the held tests it names when it is made and every new test as it is
// added, so that no verdict or assignment ever waits for a later pass.
#include <QSqlQuery>

#include <algorithm>
#include <map>

#include "archive/archive.h"
#include "archive/archive_schema.h"
#include "archive/test_object_rows.h"
#include "system/operator_failure.h"

namespace velmora {
namespace {

// A claim with no second part stands for every second part of its first part. It is stored with
// everySecondPart in number_part2, so the equality tests in dropClaim and checkTestObject can
// match its row. The queries in this file read -1 in that column as such a whole-first-part claim.
int storedSecondPart(const NumberClaim& claim) {
    return claim.part2.value_or(everySecondPart);
}

// An integer that may be NULL, for binding.
QVariant nullable(const std::optional<qint64>& value) {
    // A null QVariant typed as qint64 binds as an integer NULL. This lets a cleared requirement
    // limit become NULL in its column.
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<qint64>());
}

// The claim of each record of an UPDATE of records; claims never overlap, so at most one.
const QString claimOfRecord = QStringLiteral(
    " FROM number_claims c WHERE c.number_part1 = records.number_part1"
    " AND (c.number_part2 = records.number_part2 OR c.number_part2 = -1)");

// Wraps a name or number in curly quotes for OperatorFailure messages, as the tests expect, e.g.
// “3号线A相”.
std::string quoted(const QString& text) {
    return "“" + text.toStdString() + "”";
}

// The records a claim names, as a condition with its values.
QString claimedRecords(const NumberClaim& claim) {
    // The placeholders are in the same order as the values that claimedValues gives. A
    // whole-first-part claim such as "12-" binds only part1 and so selects every record with that
    // first part.
    return claim.part2 ? QStringLiteral("number_part1 = ? AND number_part2 = ?")
                       : QStringLiteral("number_part1 = ?");
}
QVariantList claimedValues(const NumberClaim& claim) {
    QVariantList values{claim.part1};
    if (claim.part2) {
        values << *claim.part2;
    }
    return values;
}

}  // namespace

// Refuses any change to test objects in an archive whose schema holds none, such as a schema-2
// archive opened read-only. The message asks for the archive to be opened once by a user who may
// change it, so that it is upgraded.
void Archive::requireTestObjects() const {
    if (!holdsTestObjects_) {
        throw OperatorFailure("试验记录档案 " + location_.describe().toStdString() +
                              " 的结构版本较旧，还不能登记试品：请由可以改动它的用户用新版 "
                              "Velmora 打开一次，使它升级");
    }
}

// value() returns an invalid QVariant when no row matches, which is how a missing name turns into
// a refusal.
qint64 Archive::testObjectId(const QString& name) const {
    const QVariant id =
        connection_->value(QStringLiteral("SELECT id FROM test_objects WHERE name = ?"), {name});
    if (!id.isValid()) {
        throw OperatorFailure("档案中没有名为" + quoted(name) + "的试品");
    }
    return id.toLongLong();
}

// Validates an object before it is written. id is the object being changed, so its own name and
// its own stored claims do not count against it; it is nullopt when adding. Each failure throws
// OperatorFailure before anything is written, which leaves the archive unchanged.
void Archive::checkTestObject(const TestObject& object, std::optional<qint64> id) const {
    if (object.name.trimmed().isEmpty()) {
        throw OperatorFailure("试品名称不能为空");
    }
    if (std::find(testObjectKinds.begin(), testObjectKinds.end(), object.kind.toStdString()) ==
        testObjectKinds.end()) {
        throw OperatorFailure("试品类别" + quoted(object.kind) +
                              "无效：应为 电缆、变压器、GIS、开关柜 或 其他");
    }
    const TestRequirement& r = object.requirement;
    // Requirement limits are optional; only a present limit below zero is refused.
    for (const std::optional<qint64>& part :
         {r.minVoltage, r.minHoldSeconds, r.minFrequency, r.maxFrequency}) {
        if (part && *part < 0) {
            throw OperatorFailure("试品" + quoted(object.name) + "的要求不能是负数");
        }
    }
    if (r.minFrequency && r.maxFrequency && *r.minFrequency > *r.maxFrequency) {
        throw OperatorFailure("试品" + quoted(object.name) + "的频率范围下限高于上限");
    }
    const QVariant holder = connection_->value(
        QStringLiteral("SELECT id FROM test_objects WHERE name = ?"), {object.name});
    if (holder.isValid() && (!id || holder.toLongLong() != *id)) {
        throw OperatorFailure("档案中已有名为" + quoted(object.name) + "的试品");
    }
    // Claims within the object are compared pairwise first. Example: "14-2" with "12-" is accepted
    // here, because their first parts differ.
    for (std::size_t i = 0; i < object.claims.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (object.claims[i].overlaps(object.claims[j])) {
                throw OperatorFailure("试验编号 " + object.claims[i].text().toStdString() + " 与 " +
                                      object.claims[j].text().toStdString() +
                                      " 重叠，只需认领一次");
            }
        }
        const NumberClaim& claim = object.claims[i];
        // A stored claim conflicts when the first parts are equal and either the second parts are
        // equal, or theirs is whole (-1), or ours is whole (? = -1). Example: adding "12-" binds
        // -1, so it meets a stored 12-345 of another object. When adding, id 0 stands for no
        // object to exclude.
        QSqlQuery others = connection_->run(
            QStringLiteral("SELECT o.name, c.number_part2 FROM number_claims c"
                           " JOIN test_objects o ON o.id = c.object_id"
                           " WHERE c.number_part1 = ? AND o.id <> ?"
                           " AND (c.number_part2 = ? OR c.number_part2 = -1 OR ? = -1)"),
            {claim.part1, id.value_or(0), storedSecondPart(claim), storedSecondPart(claim)});
        if (others.next()) {
            // The conflicting claim is rebuilt from its stored columns so that the message can
            // show it as text, e.g. "12-345".
            const NumberClaim theirs = storedClaim(claim.part1, others.value(1).toInt());
            throw OperatorFailure("试验编号 " + claim.text().toStdString() + " 与试品" +
                                  quoted(others.value(0).toString()) + "认领的 " +
                                  theirs.text().toStdString() + " 重叠，没有改动");
        }
    }
}

// Fills every column of an existing row; addTestObject first inserts the row with empty texts.
// Requirement limits left unset are written as NULL.
void Archive::writeTestObjectFields(const TestObject& object, qint64 id) {
    const TestRequirement& r = object.requirement;
    // A text left empty is empty, never NULL.
    const auto text = [](const QString& field) { return field.isNull() ? QString("") : field; };
    connection_->run(
        QStringLiteral("UPDATE test_objects SET name = ?, kind = ?, location = ?, group_name = ?,"
                       " note = ?, min_voltage = ?, min_hold_seconds = ?, min_frequency = ?,"
                       " max_frequency = ? WHERE id = ?"),
        {text(object.name), text(object.kind), text(object.location), text(object.group),
         text(object.note), nullable(r.minVoltage), nullable(r.minHoldSeconds),
         nullable(r.minFrequency), nullable(r.maxFrequency), id});
}

// Stores the claim, then takes the records it names that are neither assigned by hand nor already
// held by an object. Returns how many records it took. Example: claiming 12-345 when two tests
// carry that number returns 2.
qint64 Archive::storeClaim(qint64 id, const NumberClaim& claim) {
    connection_->run(QStringLiteral("INSERT INTO number_claims (number_part1, number_part2,"
                                    " object_id) VALUES (?, ?, ?)"),
                     {claim.part1, storedSecondPart(claim), id});
    QSqlQuery taken =
        connection_->run(QStringLiteral("UPDATE records SET object_id = ? WHERE object_by_hand = 0"
                                        " AND object_id IS NULL AND ") +
                             claimedRecords(claim),
                         QVariantList{id} << claimedValues(claim));
    return taken.numRowsAffected();
}

// Deletes only this object's claim row. It then releases only the records this object holds
// through claims; records assigned to it by hand keep their object.
void Archive::dropClaim(qint64 id, const NumberClaim& claim) {
    connection_->run(QStringLiteral("DELETE FROM number_claims WHERE number_part1 = ?"
                                    " AND number_part2 = ? AND object_id = ?"),
                     {claim.part1, storedSecondPart(claim), id});
    connection_->run(QStringLiteral("UPDATE records SET object_id = NULL WHERE object_id = ?"
                                    " AND object_by_hand = 0 AND ") +
                         claimedRecords(claim),
                     QVariantList{id} << claimedValues(claim));
}

// Gives records added from firstNewId upward to the claim that covers their number, skipping
// hand-assigned or already-held records. It is a no-op on archives without test objects. EXISTS
// leaves records with no claim out of the update, so they stay NULL.
void Archive::assignClaimedRecords(qint64 firstNewId) {
    if (!holdsTestObjects_) {
        return;
    }
    // Claims never overlap, so the subquery finds at most one object for each record.
    connection_->run(QStringLiteral("UPDATE records SET object_id = (SELECT c.object_id") +
                         claimOfRecord +
                         QStringLiteral(") WHERE id >= ? AND object_by_hand = 0"
                                        " AND object_id IS NULL AND EXISTS (SELECT 1") +
                         claimOfRecord + QLatin1Char(')'),
                     {firstNewId});
}

// Every write runs inside one WriteTransaction, after the checks, so a refusal from
// checkTestObject leaves nothing written. Returns the number of held tests the new claims took.
qint64 Archive::addTestObject(const TestObject& object) {
    requireWritable();
    requireTestObjects();
    WriteTransaction transaction(*connection_);
    checkTestObject(object, std::nullopt);
    // The new id is one past the largest id, so the first object gets 1.
    const qint64 id =
        connection_->value(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM test_objects"))
            .toLongLong();
    connection_->run(QStringLiteral("INSERT INTO test_objects (id, name, kind, location,"
                                    " group_name, note) VALUES (?, '', '', '', '', '')"),
                     {id});
    writeTestObjectFields(object, id);
    qint64 taken = 0;
    for (const NumberClaim& claim : object.claims) {
        taken += storeClaim(id, claim);
    }
    transaction.commit();
    return taken;
}

// Compares the stored claims with the changed ones; claims found in both are left untouched.
// Removed claims are dropped before new ones are stored. Example: going from {13-} to {13-7, 15-}
// first releases 13-1, 13-7 and 13-8, then takes back 13-7 and takes 15-1, and returns 2.
qint64 Archive::changeTestObject(const QString& name, const TestObject& changed) {
    requireWritable();
    requireTestObjects();
    WriteTransaction transaction(*connection_);
    const qint64 id = testObjectId(name);
    checkTestObject(changed, id);
    // readTestObjects returns a map; operator[] picks out this object's entry.
    const std::vector<NumberClaim> before =
        readTestObjects(*connection_, QStringLiteral("o.id = ?"), {id})[id].claims;
    writeTestObjectFields(changed, id);
    for (const NumberClaim& claim : before) {
        if (std::find(changed.claims.begin(), changed.claims.end(), claim) ==
            changed.claims.end()) {
            dropClaim(id, claim);
        }
    }
    qint64 taken = 0;
    for (const NumberClaim& claim : changed.claims) {
        if (std::find(before.begin(), before.end(), claim) == before.end()) {
            taken += storeClaim(id, claim);
        }
    }
    transaction.commit();
    return taken;
}

// The object's claims are deleted first, so the subquery can only find the claims of other
// objects. Every record it held, including hand-assigned ones, loses its hand mark and goes to the
// claim covering its number, or to NULL when no claim covers it.
void Archive::removeTestObject(const QString& name) {
    requireWritable();
    requireTestObjects();
    WriteTransaction transaction(*connection_);
    const qint64 id = testObjectId(name);
    // Its tests go back to the claims of the others, as if never assigned by hand.
    connection_->run(QStringLiteral("DELETE FROM number_claims WHERE object_id = ?"), {id});
    connection_->run(QStringLiteral("UPDATE records SET object_by_hand = 0, object_id ="
                                    " (SELECT c.object_id") +
                         claimOfRecord + QStringLiteral(") WHERE object_id = ?"),
                     {id});
    connection_->run(QStringLiteral("DELETE FROM test_objects WHERE id = ?"), {id});
    transaction.commit();
}

// Assigns every record matched by where to the named object, or to no object when name is nullopt,
// and marks each as by hand so claims leave it alone. where is spliced into the SQL and its values
// bind after the object id. Returns the number of rows changed.
qint64 Archive::assignTestsWhere(const QString& where, const QVariantList& values,
                                 const std::optional<QString>& name) {
    requireWritable();
    requireTestObjects();
    WriteTransaction transaction(*connection_);
    const std::optional<qint64> id =
        name ? std::optional<qint64>(testObjectId(*name)) : std::nullopt;
    QSqlQuery assigned = connection_->run(
        QStringLiteral("UPDATE records SET object_id = ?, object_by_hand = 1 WHERE ") + where,
        QVariantList{nullable(id)} << values);
    const qint64 count = assigned.numRowsAffected();
    transaction.commit();
    return count;
}

// An empty list returns 0 before any check or transaction. Otherwise it builds one placeholder per
// id, e.g. three ids give "id IN (?,?,?)".
qint64 Archive::assignTests(const std::vector<qint64>& recordIds,
                            const std::optional<QString>& name) {
    if (recordIds.empty()) {
        return 0;
    }
    QStringList marks;
    QVariantList values;
    for (const qint64 id : recordIds) {
        marks << QStringLiteral("?");
        values << id;
    }
    return assignTestsWhere(
        QStringLiteral("id IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'), values, name);
}

// Applies hand assignments carried in from elsewhere, with each record identified by its raw
// bytes. Names unknown here and records absent here are skipped. A record already assigned by hand
// in this archive keeps its object; keptOwn counts only those whose object differs from the
// incoming one.
Archive::TakenAssignments Archive::takeHandAssignments(
    const std::vector<std::pair<QByteArray, std::optional<QString>>>& assignments) {
    requireWritable();
    requireTestObjects();
    TakenAssignments taken;
    WriteTransaction transaction(*connection_);
    for (const auto& [raw, name] : assignments) {
        std::optional<qint64> id;
        if (name) {
            const QVariant found = connection_->value(
                QStringLiteral("SELECT id FROM test_objects WHERE name = ?"), {*name});
            if (!found.isValid()) {
                continue;  // an object that was not taken
            }
            id = found.toLongLong();
        }
        QSqlQuery held = connection_->run(
            QStringLiteral("SELECT object_id, object_by_hand FROM records WHERE raw = ?"), {raw});
        if (!held.next()) {
            continue;  // its backup was left out
        }
        if (held.value(1).toInt() != 0) {
            // optionalInteger reads column 0 as an optional id, so a hand assignment to no object
            // compares equal to a nullopt id.
            taken.keptOwn += optionalInteger(held, 0) != id ? 1 : 0;
            continue;
        }
        connection_->run(
            QStringLiteral("UPDATE records SET object_id = ?, object_by_hand = 1 WHERE raw = ?"),
            {nullable(id), raw});
        ++taken.assigned;
    }
    transaction.commit();
    return taken;
}

// Returns nullopt both for an archive without test objects and for an unknown name.
std::optional<TestObject> Archive::testObject(const QString& name) {
    if (!holdsTestObjects_) {
        return std::nullopt;
    }
    std::map<qint64, TestObject> found =
        readTestObjects(*connection_, QStringLiteral("o.name = ?"), {name});
    if (found.empty()) {
        return std::nullopt;
    }
    return std::move(found.begin()->second);
}

// An empty group returns nothing, so objects with no group are never listed as one group. Names
// come back sorted.
QStringList Archive::testObjectsOfGroup(const QString& group) {
    QStringList names;
    if (!holdsTestObjects_ || group.isEmpty()) {
        return names;
    }
    QSqlQuery rows = connection_->run(
        QStringLiteral("SELECT name FROM test_objects WHERE group_name = ?"), {group});
    while (rows.next()) {
        names << rows.value(0).toString();
    }
    names.sort();
    return names;
}

// One summary per object, sorted by name. Objects with no tests get a count of 0, because map
// operator[] inserts 0 for them.
std::vector<TestObjectSummary> Archive::testObjects() {
    std::vector<TestObjectSummary> summaries;
    if (!holdsTestObjects_) {
        return summaries;
    }
    std::map<qint64, TestObject> objects = readTestObjects(*connection_, QStringLiteral("1 = 1"));
    QSqlQuery counts = connection_->run(
        QStringLiteral("SELECT object_id, COUNT(*) FROM records WHERE object_id IS NOT NULL"
                       " GROUP BY object_id"));
    std::map<qint64, qint64> tests;
    while (counts.next()) {
        tests[counts.value(0).toLongLong()] = counts.value(1).toLongLong();
    }
    for (auto& [id, object] : objects) {
        TestObjectSummary summary;
        summary.object = std::move(object);
        summary.tests = tests[id];
        if (summary.tests > 0) {
            RecordFilter ofObject;
            ofObject.object = summary.object.name;
            // The newest test of the object by time, with the descending flag set and a limit of
            // 1, supplies the last verdict and the last test.
            std::vector<ArchivedRecord> last =
                findRecords(ofObject, {RecordOrderKey::time, true}, {}, 1);
            if (!last.empty()) {
                summary.lastVerdict = last.front().verdict;
                summary.lastTest = std::move(last.front());
            }
        }
        summaries.push_back(std::move(summary));
    }
    std::sort(summaries.begin(), summaries.end(),
              [](const auto& a, const auto& b) { return a.object.name < b.object.name; });
    return summaries;
}

}  // namespace velmora
