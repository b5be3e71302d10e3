// Checking: the store's own integrity check where the engine has one, then whether the tables
// agree with each other. Each problem is one line for the operator.
#include "archive/archive.h"
#include "archive/backup_provenance_check.h"
#include "record/record_decoder.h"

namespace velmora {

ArchiveCheck Archive::check() {
    ArchiveCheck result;
    if (location_.engine == ArchiveLocation::Engine::sqlite) {
        QSqlQuery integrity = connection_->run(QStringLiteral("PRAGMA integrity_check"));
        while (integrity.next()) {
            const QString line = integrity.value(0).toString();
            if (line != QLatin1String("ok")) {
                result.problems << QStringLiteral("SQLite 完整性检查：") + line;
            }
        }
    }
    result.schemaVersion =
        connection_
            ->value(QStringLiteral("SELECT value FROM archive_info WHERE name = 'schema_version'"))
            .toString()
            .toInt();
    const auto count = [this](const QString& sql) { return connection_->value(sql).toLongLong(); };
    result.backups = count(QStringLiteral("SELECT COUNT(*) FROM backups"));
    result.records = count(QStringLiteral("SELECT COUNT(*) FROM records"));
    result.links = count(QStringLiteral("SELECT COUNT(*) FROM backup_records"));
    result.problems << backupProblems(*connection_);
    struct Rule {
        QString sql;
        QString problem;  // %1: how many
    };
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
    for (const Rule& rule : rules) {
        if (const qint64 n = count(rule.sql); n != 0) {
            result.problems << rule.problem.arg(n);
        }
    }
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
