#include "archive/archive_schema.h"

#include "archive/archive_connection.h"
#include "system/operator_failure.h"

#include <stdexcept>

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

// What a version changed in an archive of the version before it: the tables and indexes it made
// and the indexes it made anew, as schema.sql has them, and the columns it added.
struct SchemaChange {
    int version;
    QStringList madeTables;
    QStringList addedColumns;  // "table column definition"
    QStringList madeIndexes;
    QStringList remadeIndexes;
};
const SchemaChange schemaChanges[] = {
    // Mode and outcome ordered by time within, the outcome's order the same on both engines.
    {2, {}, {}, {}, {QStringLiteral("records_by_mode"), QStringLiteral("records_by_outcome")}},
    // Test objects, their claims, and the object of each test.
    {3,
     {QStringLiteral("test_objects"), QStringLiteral("number_claims")},
     {QStringLiteral("records object_id INTEGER REFERENCES test_objects (id)"),
      QStringLiteral("records object_by_hand INTEGER NOT NULL DEFAULT 0")},
     {QStringLiteral("number_claims_by_object"), QStringLiteral("records_by_object")},
     {}},
};

// Runs the statement of schema.sql that begins with `start`.
void makeAsInSchema(const ArchiveConnection& connection, const QStringList& statements,
                    const QString& start) {
    for (const QString& statement : statements) {
        if (statement.startsWith(start)) {
            connection.plain(statement);
            return;
        }
    }
    throw std::logic_error("schema.sql makes no " + start.toStdString());
}

void upgradeSchema(const ArchiveConnection& connection) {
    WriteTransaction transaction(connection);
    // Another program may have upgraded it meanwhile.
    const int version = archiveInfoOf(connection).version;
    const QStringList statements = schemaStatements();
    for (const SchemaChange& change : schemaChanges) {
        if (change.version <= version) {
            continue;
        }
        for (const QString& table : change.madeTables) {
            makeAsInSchema(connection, statements,
                           QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" ("));
        }
        for (const QString& column : change.addedColumns) {
            const QString table = column.section(QLatin1Char(' '), 0, 0);
            connection.plain(QStringLiteral("ALTER TABLE ") + table +
                             QStringLiteral(" ADD COLUMN ") + column.section(QLatin1Char(' '), 1));
        }
        for (const QString& index : change.remadeIndexes) {
            connection.plain(QStringLiteral("DROP INDEX ") + index);
        }
        for (const QString& index : change.madeIndexes + change.remadeIndexes) {
            makeAsInSchema(connection, statements,
                           QStringLiteral("CREATE INDEX ") + index + QLatin1Char(' '));
        }
    }
    connection.run(QStringLiteral("UPDATE archive_info SET value = ? WHERE name = ?"),
                   {QString::number(archiveSchemaVersion), QStringLiteral("schema_version")});
    transaction.commit();
}

}  // namespace

int prepareArchiveSchema(const ArchiveConnection& connection, ArchiveAccess access) {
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
        return prepareArchiveSchema(connection, access);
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
            return archiveSchemaVersion;
        } catch (const OperatorFailure&) {
            // One that this user may add to but not change (a team's, whose tables another role
            // owns) is used as it is: some of its searches are slower, none is wrong, and it has
            // no test objects.
        }
    }
    return info.version;
}

}  // namespace velmora
