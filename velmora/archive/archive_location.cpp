#include "archive/archive_location.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include "system/operator_failure.h"

namespace velmora {

ArchiveLocation ArchiveLocation::sqlite(const QString& file) {
    ArchiveLocation location;
    location.sqliteFile = file;
    return location;
}

QString ArchiveLocation::describe() const {
    if (engine == Engine::sqlite) {
        return QDir::toNativeSeparators(sqliteFile);
    }
    return QStringLiteral("postgresql://%1@%2:%3/%4")
        .arg(postgres.user, postgres.host, QString::number(postgres.port), postgres.database);
}

bool isKnownSslMode(const QString& mode) {
    static const QStringList modes = {"disable", "allow",     "prefer",
                                      "require", "verify-ca", "verify-full"};
    return modes.contains(mode);
}

ArchiveLocation configuredArchiveLocation() {
    QSettings settings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/velmora/velmora.conf"),
                       QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("archive"));
    const QString database = settings.value(QStringLiteral("database")).toString();
    if (database.isEmpty()) {
        // The data folder of "velmora", whichever of its programs asks.
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        return ArchiveLocation::sqlite(data + QStringLiteral("/velmora/archive.sqlite"));
    }
    ArchiveLocation location;
    location.engine = ArchiveLocation::Engine::postgresql;
    PostgresArchive& server = location.postgres;
    server.database = database;
    server.host = settings.value(QStringLiteral("host")).toString();
    server.user = settings.value(QStringLiteral("user")).toString();
    server.sslmode = settings.value(QStringLiteral("sslmode")).toString();
    bool portIsNumber = true;
    const QVariant port = settings.value(QStringLiteral("port"));
    if (port.isValid()) {
        server.port = port.toString().toInt(&portIsNumber);
    }
    if (!portIsNumber || server.port <= 0 || server.port > 65535) {
        throw OperatorFailure(
            ("velmora.conf 中 [archive] 的 port 不是端口号：" + port.toString().toStdString()));
    }
    if (!server.sslmode.isEmpty() && !isKnownSslMode(server.sslmode)) {
        throw OperatorFailure("velmora.conf 中 [archive] 的 sslmode 无效：" +
                              server.sslmode.toStdString());
    }
    return location;
}

}  // namespace velmora
