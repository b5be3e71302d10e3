// Checking: the store's own integrity check where the engine has one, then whether the tables
// agree with each other. Each problem is one line for the operator.
#include "archive/archive.h"
#include "record/record_decoder.h"

namespace velmora {

// Fills an ArchiveCheck with counts and one problem line per finding. A finding never throws; only
// a failing statement does, through the connection's run and value.
ArchiveCheck Archive::check() {
    ArchiveCheck result;
    // Only SQLite has an engine-level integrity pass here; a PostgreSQL archive gets the table
    // rules alone.
    if (location_.engine == ArchiveLocation::Engine::sqlite) {
        QSqlQuery integrity = connection_->run(QStringLiteral("PRAGMA integrity_check"));
        while (integrity.next()) {
            const QString line = integrity.value(0).toString();
            // SQLite's integrity_check returns a single row "ok" when the file is sound, and
            // otherwise one row per fault, so each row that is not "ok" becomes its own problem.
            if (line != QLatin1String("ok")) {
                result.problems << QStringLiteral("SQLite 完整性检查：") + line;
            }
        }
    }
    // The version is kept as text in archive_info. A missing row gives an invalid value, which
    // becomes an empty string and so 0, as non-numeric text does.
    result.schemaVersion =
        connection_
            ->value(QStringLiteral("SELECT value FROM archive_info WHERE name = 'schema_version'"))
            .toString()
            .toInt();
    // Takes the first column of the first row. A row-less result gives an invalid QVariant, which
    // counts as 0.
    const auto count = [this](const QString& sql) { return connection_->value(sql).toLongLong(); };
    result.backups = count(QStringLiteral("SELECT COUNT(*) FROM backups"));
    result.records = count(QStringLiteral("SELECT COUNT(*) FROM records"));
    result.links = count(QStringLiteral("SELECT COUNT(*) FROM backup_records"));
    // A rule is a query that counts offending rows, and a message that receives that count as %1.
    struct Rule {
        QString sql;
        QString problem;  // %1: how many
    };
    // Example for the first rule: a backup that claims 3 new and 2 known records but has only 4
    // link rows is counted once.
    const Rule rules[] = {
        {QStringLiteral("SELECT COUNT(*) FROM backups b WHERE b.new_records + b.known_records <>"
                        " (SELECT COUNT(*) FROM backup_records l WHERE l.backup_id = b.id)"),
         QStringLiteral("%1 个备份文件的记录数与它所含的记录不符")},
        {QStringLiteral("SELECT COUNT(*) FROM records WHERE length(raw) <> %1").arg(recordSize),
         QStringLiteral("%1 条记录的原始字节数不是 ") + QString::number(recordSize)},
        {QStringLiteral("SELECT COUNT(*) FROM records r WHERE NOT EXISTS"
                        " (SELECT 1 FROM backup_records l WHERE l.record_id = r.id)"),
         QStringLiteral("%1 条记录不属于任何备份文件")},
        {QStringLiteral("SELECT COUNT(*) FROM backup_records l WHERE NOT EXISTS"
                        " (SELECT 1 FROM records r WHERE r.id = l.record_id)"),
         QStringLiteral("备份文件中有 %1 处指向不存在的记录")},
        {QStringLiteral("SELECT COUNT(*) FROM records r WHERE NOT EXISTS"
                        " (SELECT 1 FROM backups b WHERE b.id = r.first_backup_id)"),
         QStringLiteral("%1 条记录最先所属的备份文件不存在")},
    };
    // Objects, their claims and the object of each test.
    const Rule objectRules[] = {
        {QStringLiteral("SELECT COUNT(*) FROM records r WHERE r.object_id IS NOT NULL AND NOT"
                        " EXISTS (SELECT 1 FROM test_objects o WHERE o.id = r.object_id)"),
         QStringLiteral("%1 条记录所属的试品不存在")},
        {QStringLiteral("SELECT COUNT(*) FROM records WHERE object_by_hand NOT IN (0, 1)"),
         QStringLiteral("%1 条记录的人工指定标记无效")},
        {QStringLiteral("SELECT COUNT(*) FROM number_claims c WHERE NOT EXISTS"
                        " (SELECT 1 FROM test_objects o WHERE o.id = c.object_id)"),
         QStringLiteral("%1 个认领的试验编号所属的试品不存在")},
        {QStringLiteral("SELECT COUNT(*) FROM number_claims a JOIN number_claims b"
                        " ON b.number_part1 = a.number_part1 AND a.number_part2 = -1"
                        " AND b.number_part2 <> -1"),
         QStringLiteral("有 %1 处认领的试验编号相互重叠")},
        {QStringLiteral("SELECT COUNT(*) FROM test_objects WHERE min_voltage < 0"
                        " OR min_hold_seconds < 0 OR min_frequency < 0 OR max_frequency < 0"
                        " OR min_frequency > max_frequency"),
         QStringLiteral("%1 个试品的要求无效")},
        {QStringLiteral("SELECT COUNT(*) FROM records r WHERE r.object_by_hand = 0"
                        " AND COALESCE(r.object_id, -1) <> COALESCE((SELECT MIN(c.object_id)"
                        " FROM number_claims c WHERE c.number_part1 = r.number_part1"
                        " AND c.number_part2 IN (r.number_part2, -1)), -1)"),
         QStringLiteral("%1 条记录所属的试品与认领其试验编号的试品不符")},
    };
    // Generic so that it takes both arrays. A rule whose count is 0 adds nothing.
    const auto apply = [&](const auto& ruleList) {
        for (const Rule& rule : ruleList) {
            if (const qint64 n = count(rule.sql); n != 0) {
                result.problems << rule.problem.arg(n);
            }
        }
    };
    apply(rules);
    // The object, claim and by-hand rules run only when holdsTestObjects_ is set.
    if (holdsTestObjects_) {
        apply(objectRules);
    }
    // Each record is new in exactly one backup, so the new_records total must equal the record
    // count. With no backups, COALESCE makes the sum 0 rather than NULL.
    if (const qint64 added =
            count(QStringLiteral("SELECT COALESCE(SUM(new_records), 0) FROM backups"));
        added != result.records) {
        result.problems << QStringLiteral("备份文件带来 %1 条新记录，档案中却有 %2 条")
                               .arg(added)
                               .arg(result.records);
    }
    return result;
}

}  // namespace velmora
