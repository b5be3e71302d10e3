/*
 * Decides where the record archive lives: a PostgreSQL team archive named by an [archive] section
 * in velmora.conf, or else an SQLite file in the user's data folder. configuredArchiveLocation
 * asks archiveLocationIn, which takes its settings from readArchiveSection; that parser in turn
 * gets the bytes from readConfigFile. Every fault in the file throws OperatorFailure naming the
 * file and line. A missing file, or one without the section, yields no location and the SQLite
 * default is used.
 */
#include "archive/archive_location.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <filesystem>

#include "record/backup_import.h"
#include "system/operator_failure.h"
#include "system/utf8_path.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "system/system_text.h"
#endif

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

// These are libpq's sslmode values, compared exactly, so "Require" is refused.
bool isKnownSslMode(const QString& mode) {
    static const QStringList modes = {"disable", "allow",     "prefer",
                                      "require", "verify-ca", "verify-full"};
    return modes.contains(mode);
}

namespace {

// The only names accepted. "password" is caught before this list with its own message.
const QStringList settingNames = {"host", "port", "database", "user", "sslmode"};

// One setting as written, with the line it stands on.
struct Setting {
    QString value;
    int line = 0;
};

// Carries the file name so that each fault reads "file 第 n 行：what".
class ConfigFailure {
  public:
    explicit ConfigFailure(const QString& file) : file_(QDir::toNativeSeparators(file)) {}
    [[noreturn]] void at(int line, const QString& what) const {
        throw OperatorFailure(
            QStringLiteral("%1 第 %2 行：%3").arg(file_).arg(line).arg(what).toStdString());
    }

  private:
    QString file_;
};

// More than any configuration of an archive could be: a file this large is some other file.
constexpr qsizetype configLimit = 64 * 1024;

// The bytes of a configuration file; nothing when there is none. A FIFO, a device or a folder is
// refused before it is opened, as a backup file is, and so is a file larger than configLimit, so
// that nothing named here can hold a program up or fill its memory. On POSIX systems the file must
// be its user's (or root's) and writable by no one else, as ssh asks of its own: whoever may change
// it chooses the server that gets the records.
std::optional<QByteArray> readConfigFile(const QString& file) {
    const std::filesystem::path path = fileSystemPath(file.toStdString());
    const std::string name = QDir::toNativeSeparators(file).toStdString();
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // ENOENT or ENOTDIR means there is no such file, the same as having no configuration. Any
        // other stat error is thrown.
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        throw OperatorFailure("无法读取 " + name + "：" +
                              systemReason({errno, std::generic_category()}));
    }
    if (S_ISREG(info.st_mode)) {
        // The owner may be root or this process's effective user. Ownership and mode are checked
        // only for a regular file.
        if (info.st_uid != 0 && info.st_uid != ::geteuid()) {
            throw OperatorFailure(name + " 属于另一个用户（uid " + std::to_string(info.st_uid) +
                                  "），不使用它：试验记录档案的配置文件必须属于本用户或 root");
        }
        // Any group or other write bit refuses the file, e.g. mode 0664.
        if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            throw OperatorFailure(name + " 可以被其他用户改写，不使用它：请执行 chmod go-w " +
                                  name);
        }
    }
#else
    // Off POSIX only existence is checked; there is no owner or mode test.
    if (!QFileInfo::exists(file)) {
        return std::nullopt;
    }
#endif
    QByteArray bytes;
    bool tooLarge = false;
    const std::error_code failure = readBackupFilePieces(path, [&](ByteBuffer piece) {
        bytes.append(reinterpret_cast<const char*>(piece.data()),
                     static_cast<qsizetype>(piece.size()));
        // Returning false stops the read at the first piece that takes the total past 64 KiB, e.g.
        // at 65537 bytes, so a huge file is never read whole.
        tooLarge = bytes.size() > configLimit;
        return !tooLarge;
    });
    if (failure) {
        throw OperatorFailure(backupReadFailureText(path, failure));
    }
    if (tooLarge) {
        throw OperatorFailure(name + " 大于 64 KiB，不是试验记录档案的配置文件");
    }
    return bytes;
}

// The [archive] section's settings by name, and the line of its header; nothing without one.
std::optional<std::pair<QHash<QString, Setting>, int>> readArchiveSection(const QString& file) {
    const std::optional<QByteArray> bytes = readConfigFile(file);
    if (!bytes) {
        return std::nullopt;
    }
    const ConfigFailure failure(file);
    QHash<QString, Setting> settings;
    int sectionLine = 0;
    // Split on '\n' only. The '\r' of a CRLF line is removed by trimmed() below.
    const QStringList lines = QString::fromUtf8(*bytes).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        QString line = lines[i].trimmed();
        // A UTF-8 byte order mark can stand only before the first line.
        if (i == 0 && line.startsWith(QChar(0xFEFF))) {
            line = line.mid(1).trimmed();
        }
        // Only whole lines are comments. A '#' after a value stays part of the value.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            // Any bracket line must be exactly "[archive]", so "[Archive]" or "[archive] ; x" is
            // refused.
            if (line != QLatin1String("[archive]")) {
                failure.at(number, QStringLiteral("未知的节 %1，只认识 [archive]").arg(line));
            }
            if (sectionLine != 0) {
                failure.at(number,
                           QStringLiteral("[archive] 写了两次（第 %1 行已有）").arg(sectionLine));
            }
            sectionLine = number;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // -1 means there is no '='; 0 means the name is empty, as in "=db".
        if (equals <= 0) {
            failure.at(number, QStringLiteral("看不懂这一行，应写成 名称=值"));
        }
        const QString name = line.left(equals).trimmed();
        QString value = line.mid(equals + 1).trimmed();
        // Checked after the name is taken so that the message can quote it.
        if (sectionLine == 0) {
            failure.at(number, QStringLiteral("“%1”不在任何节中，应写在 [archive] 之下").arg(name));
        }
        if (name == QLatin1String("password")) {
            failure.at(number, QStringLiteral("不接受 password：密码不写在这里，请放在 ~/.pgpass、"
                                              "libpq 的服务文件或 PGPASSWORD 中"));
        }
        if (!settingNames.contains(name)) {
            failure.at(number, QStringLiteral("[archive] 中没有“%1”这一项（可用的有：%2）")
                                   .arg(name, settingNames.join(QStringLiteral("、"))));
        }
        if (const auto earlier = settings.constFind(name); earlier != settings.constEnd()) {
            failure.at(number,
                       QStringLiteral("“%1”写了两次（第 %2 行已有）").arg(name).arg(earlier->line));
        }
        // Only a value quoted at both ends loses its quotes, and its commas are then kept:
        // "\"a,b\"" becomes a,b. A lone '"' is too short to strip.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
            value.endsWith(QLatin1Char('"'))) {
            value = value.mid(1, value.size() - 2);
        } else if (value.contains(QLatin1Char(','))) {
            // Qt would read it as a list of values, and other programs may too.
            failure.at(number, QStringLiteral("“%1”的值“%2”中有逗号，会被读作几个值；"
                                              "一行只写一项，或把值放在双引号中")
                                   .arg(name, value));
        }
        settings.insert(name, {value, number});
    }
    // A file of comments and blank lines alone counts as no configuration. A setting without a
    // header has already failed above.
    if (sectionLine == 0) {
        return std::nullopt;
    }
    return std::pair{settings, sectionLine};
}

}  // namespace

std::optional<ArchiveLocation> archiveLocationIn(const QString& configFile) {
    const auto section = readArchiveSection(configFile);
    if (!section) {
        return std::nullopt;
    }
    const auto& [settings, sectionLine] = *section;
    const ConfigFailure failure(configFile);
    // Once the section is there, a build without team archives refuses rather than quietly falling
    // back to SQLite.
    if (!teamArchivesBuiltIn()) {
        failure.at(sectionLine, QString::fromUtf8(teamArchivesMissing) +
                                    QStringLiteral("；删去 [archive] 一节即用本机的试验记录档案"));
    }
    const Setting database = settings.value(QStringLiteral("database"));
    if (database.value.isEmpty()) {
        // An absent database is reported at the section header; "database=" with no value is
        // reported at its own line.
        failure.at(database.line != 0 ? database.line : sectionLine,
                   QStringLiteral("[archive] 需要 database：团队档案所在的 PostgreSQL 数据库"));
    }
    ArchiveLocation location;
    location.engine = ArchiveLocation::Engine::postgresql;
    PostgresArchive& server = location.postgres;
    server.database = database.value;
    // An absent host or user stays empty.
    server.host = settings.value(QStringLiteral("host")).value;
    server.user = settings.value(QStringLiteral("user")).value;
    if (const auto port = settings.constFind(QStringLiteral("port")); port != settings.constEnd()) {
        bool isNumber = false;
        server.port = port->value.toInt(&isNumber);
        // "5432" passes. "0", "70000" and "54a" are refused. Without a port line,
        // PostgresArchive's own default stands.
        if (!isNumber || server.port <= 0 || server.port > 65535) {
            failure.at(port->line, QStringLiteral("port 不是端口号：") + port->value);
        }
    }
    if (const auto sslmode = settings.constFind(QStringLiteral("sslmode"));
        sslmode != settings.constEnd()) {
        if (!isKnownSslMode(sslmode->value)) {
            failure.at(sslmode->line, QStringLiteral("sslmode 无效：") + sslmode->value);
        }
        // Set only when written; otherwise the default is kept.
        server.sslmode = sslmode->value;
    }
    return location;
}

ArchiveLocation configuredArchiveLocation() {
    // GenericConfigLocation is the user's configuration folder, e.g. ~/.config on Linux.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/velmora/velmora.conf");
    if (std::optional<ArchiveLocation> location = archiveLocationIn(config)) {
        return *location;
    }
    // The data folder of "velmora", whichever of its programs asks.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Used whenever the configuration names no team archive.
    return ArchiveLocation::sqlite(data + QStringLiteral("/velmora/archive.sqlite"));
}

}  // namespace velmora
