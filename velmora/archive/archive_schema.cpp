#include "archive/archive_schema.h"

#include "archive/archive_connection.h"
#include "system/operator_failure.h"

namespace velmora {
namespace {

const QString formatName = QStringLiteral("velmora-archive");

void createSchema(const ArchiveConnection& connection) {
    if (connection.openedReadOnly()) {
        throw OperatorFailure("试验记录档案 " + connection.archiveName().toStdString() +
                              " 是空的，而且是只读的，无法建立档案");
    }
    WriteTransaction transaction(connection);
    // Another program may have made it meanwhile: then it is checked as any archive.
    if (connection.tableNames().isEmpty()) {
        for (const QString& statement :
             QString::fromUtf8(archiveSchemaSql).split(QStringLiteral(";\n"))) {
            QString sql;
            for (const QString& line : statement.split(QLatin1Char('\n'))) {
                if (!line.trimmed().startsWith(QLatin1String("--"))) {
                    sql += line + QLatin1Char('\n');
                }
            }
            if (!sql.trimmed().isEmpty()) {
                connection.plain(sql);
            }
        }
        connection.run(
            QStringLiteral("INSERT INTO archive_info (name, value) VALUES (?, ?), (?, ?)"),
            {QStringLiteral("format"), formatName, QStringLiteral("schema_version"),
             QString::number(archiveSchemaVersion)});
    }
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
    QSqlQuery info = connection.run(QStringLiteral("SELECT name, value FROM archive_info"));
    QString format;
    int version = 0;
    while (info.next()) {
        if (info.value(0).toString() == QLatin1String("format")) {
            format = info.value(1).toString();
        } else if (info.value(0).toString() == QLatin1String("schema_version")) {
            version = info.value(1).toString().toInt();
        }
    }
    if (format != formatName || version < 1) {
        connection.failNotAnArchive();
    }
    if (version > archiveSchemaVersion) {
        throw OperatorFailure("试验记录档案 " + connection.archiveName().toStdString() +
                              " 的版本是 " + std::to_string(version) + "，比本程序认识的版本 " +
                              std::to_string(archiveSchemaVersion) +
                              " 新；请使用较新的 Velmora。档案没有改动");
    }
    connection.prepareForWriting();
}

}  // namespace velmora
