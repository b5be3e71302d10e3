#include "archive/archive_schema.h"

#include "archive/archive_connection.h"
#include "system/operator_failure.h"

namespace velmora {
namespace {

const QString formatName = QStringLiteral("velmora-archive");

// The statements of schema.sql, without their comments.
QStringList schemaStatements() {
    QStringList statements;
    for (const QString& statement :
         QString::fromUtf8(archiveSchemaSql).split(QStringLiteral(";\n"))) {
        QString sql;
        for (const QString& line : statement.split(QLatin1Char('\n'))) {
            if (!line.trimmed().startsWith(QLatin1String("--"))) {
                sql += line + QLatin1Char('\n');
            }
        }
        if (!sql.trimmed().isEmpty()) {
            statements << sql.trimmed();
        }
    }
    return statements;
}

void createSchema(const ArchiveConnection& connection) {
    if (connection.openedReadOnly()) {
        throw OperatorFailure("试验记录档案 " + connection.archiveName().toStdString() +
                              " 是空的，而且是只读的，无法建立档案");
    }
    WriteTransaction transaction(connection);
    // Another program may have made it meanwhile: then it is checked as any archive.
    if (connection.tableNames().isEmpty()) {
        for (const QString& statement : schemaStatements()) {
            connection.plain(statement);
        }
        connection.run(
            QStringLiteral("INSERT INTO archive_info (name, value) VALUES (?, ?), (?, ?)"),
            {QStringLiteral("format"), formatName, QStringLiteral("schema_version"),
             QString::number(archiveSchemaVersion)});
    }
    transaction.commit();
}

struct ArchiveInfo {
    QString format;
    int version = 0;
};

ArchiveInfo archiveInfoOf(const ArchiveConnection& connection) {
    QSqlQuery query = connection.run(QStringLiteral("SELECT name, value FROM archive_info"));
    ArchiveInfo info;
    while (query.next()) {
        if (query.value(0).toString() == QLatin1String("format")) {
            info.format = query.value(1).toString();
        } else if (query.value(0).toString() == QLatin1String("schema_version")) {
            info.version = query.value(1).toString().toInt();
        }
    }
    return info;
}

// What a version changed in an archive of the version before it: the indexes it made anew as
// schema.sql has them.
struct SchemaChange {
    int version;
    QStringList remadeIndexes;
};
const SchemaChange schemaChanges[] = {
    // Mode and outcome ordered by time within, the outcome's order the same on both engines.
    {2, {QStringLiteral("records_by_mode"), QStringLiteral("records_by_outcome")}},
};

void upgradeSchema(const ArchiveConnection& connection) {
    WriteTransaction transaction(connection);
    // Another program may have upgraded it meanwhile.
    const int version = archiveInfoOf(connection).version;
    const QStringList statements = schemaStatements();
    for (const SchemaChange& change : schemaChanges) {
        if (change.version <= version) {
            continue;
        }
        for (const QString& index : change.remadeIndexes) {
            connection.plain(QStringLiteral("DROP INDEX ") + index);
            const QString creation = QStringLiteral("CREATE INDEX ") + index + QLatin1Char(' ');
            for (const QString& statement : statements) {
                if (statement.startsWith(creation)) {
                    connection.plain(statement);
                }
            }
        }
    }
    connection.run(QStringLiteral("UPDATE archive_info SET value = ? WHERE name = ?"),
                   {QString::number(archiveSchemaVersion), QStringLiteral("schema_version")});
    transaction.commit();
}

}  // namespace

void prepareArchiveSchema(const ArchiveConnection& connection, ArchiveAccess access) {
    const QStringList names = connection.tableNames();
    if (names.isEmpty()) {
        if (!connection.openedEmpty()) {
            connection.failNotAnArchive();
        }
        if (access != ArchiveAccess::createWhenMissing) {
            throw OperatorFailure("试验记录档案 " + connection.archiveName().toStdString() +
                                  " 是空的：还没有添加过备份文件");
        }
        createSchema(connection);
        prepareArchiveSchema(connection, access);
        return;
    }
    if (!names.contains(QStringLiteral("archive_info"))) {
        connection.failNotAnArchive();
    }
    const ArchiveInfo info = archiveInfoOf(connection);
    if (info.format != formatName || info.version < 1) {
        connection.failNotAnArchive();
    }
    if (info.version > archiveSchemaVersion) {
        throw OperatorFailure("试验记录档案 " + connection.archiveName().toStdString() +
                              " 的版本是 " + std::to_string(info.version) +
                              "，比本程序认识的版本 " + std::to_string(archiveSchemaVersion) +
                              " 新；请使用较新的 Velmora。档案没有改动");
    }
    connection.prepareForWriting();
    if (info.version < archiveSchemaVersion && connection.mayAdd()) {
        try {
            upgradeSchema(connection);
        } catch (const OperatorFailure&) {
            // One that this user may add to but not change (a team's, whose tables another role
            // owns) is used as it is: some of its searches are slower, none is wrong.
        }
    }
}

}  // namespace velmora
