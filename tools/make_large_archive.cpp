// Writes a record archive of the benchmarks' size in seconds: COUNT backups of the tests of
// bulk_tests.h, stored as `rcparchive add` of make_bulk_rcp's files 1 to COUNT would store them,
// but straight into the tables in one transaction, without the add's checks. With --objects, the
// 1,000 test objects of support/bulk_objects.h are then added through the archive, each claim
// taking the tests it claims as it does in the programs.
//
//   make_large_archive FILE COUNT [--objects]
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "record/record_encoder.h"
#include "support/bulk_objects.h"
#include "system/operator_failure.h"
#include "tools/bulk_tests.h"

namespace {

using namespace velmora;

// Binds the values by position, the first to placeholder 0, and runs the prepared query; on
// failure it prints the driver's error and gives false. A prepared query is reused for every row,
// each run overwriting the bindings.
bool run(QSqlQuery& query, const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i) {
        query.bindValue(i, values[i]);
    }
    if (!query.exec()) {
        std::fprintf(stderr, "make_large_archive: %s\n",
                     query.lastError().text().toLocal8Bit().constData());
        return false;
    }
    return true;
}

// Writes files 1 to count as make_bulk_rcp would write them, without writing them to disk: one
// backups row per file with id equal to the file number, one records row per test and one
// backup_records link each. Every bulk test is distinct, so each file's 3200 records are all new
// and known_records stays 0.
bool writeTests(QSqlDatabase& db, const QString& folder, int count) {
    QSqlQuery backups(db);
    backups.prepare(
        "INSERT INTO backups (id, name, size, sha256, added_at, added_by, new_records,"
        " known_records) VALUES (?, ?, ?, ?, '2026-12-14T00:00:00Z', 'bulk', ?, 0)");
    QSqlQuery records(db);
    records.prepare(
        "INSERT INTO records (id, raw, first_backup_id, test_time, number_part1, number_part2,"
        " mode, outcome, frequency, lv_output, test_voltage, lv_current, inductance,"
        " capacitance, hold_seconds) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    QSqlQuery links(db);
    links.prepare("INSERT INTO backup_records (backup_id, position, record_id) VALUES (?, ?, ?)");
    ArchivedRecordDecoder decoder;
    // Record ids run on across files: file 2's first record gets id 3201.
    qint64 id = 0;
    for (int file = 1; file <= count; ++file) {
        std::vector<RecordFields> tests;
        for (int i = 0; i < bulk::recordsPerFile; ++i) {
            tests.push_back(bulk::test(long(file - 1) * bulk::recordsPerFile + i));
        }
        const auto bytes = backupFileBytes(tests);
        const QByteArray content(reinterpret_cast<const char*>(bytes.data()),
                                 static_cast<qsizetype>(bytes.size()));
        const QString name = folder + "/backup-" + QString::number(file) + ".rcp";
        if (!run(backups,
                 {file, name, content.size(),
                  // Text, as an add stores it: a merge takes no other.
                  QString::fromLatin1(
                      QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()),
                  bulk::recordsPerFile})) {
            return false;
        }
        for (int i = 0; i < bulk::recordsPerFile; ++i) {
            // Record i is the 40 bytes at offset i·40, so record 2 is bytes 80 to 119; decoding
            // them gives the fields as the archive's decoder reads them, not as they were built.
            const QByteArray raw = content.mid(qsizetype(i) * 40, 40);
            const TypedFields f = typedFields(*decoder.decode(raw));
            ++id;
            // A test without an outcome is stored as a null integer; link positions count from 1.
            if (!run(records,
                     {id, raw, file, f.testTime, f.numberPart1, f.numberPart2, f.mode,
                      f.outcome ? QVariant(*f.outcome) : QVariant(QMetaType::fromType<int>()),
                      f.frequency, f.lvOutput, f.testVoltage, f.lvCurrent, f.inductance,
                      f.capacitance, f.holdSeconds}) ||
                !run(links, {file, i + 1, id})) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    // --objects counts only as the fourth argument; any other fourth argument, like an existing
    // FILE, gives the usage message.
    const bool objects = argc == 4 && std::string_view(argv[3]) == "--objects";
    if ((argc != 3 && !objects) || QFileInfo::exists(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "usage: make_large_archive NEW-FILE COUNT [--objects]\n");
        return 2;
    }
    const QString file = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    // The schema as the programs make it.
    { Archive(ArchiveLocation::sqlite(file), Archive::Access::createWhenMissing); }
    bool written = false;
    {
        // A named connection, removed only after this scope has destroyed the handle that uses it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "bulk");
        db.setDatabaseName(file);
        // Each step runs only if the one before succeeded; a failure before the commit leaves
        // written false and nothing committed.
        written = db.open() && QSqlQuery(db).exec("PRAGMA synchronous = OFF") && db.transaction() &&
                  writeTests(db, QFileInfo(file).absolutePath(), std::atoi(argv[2])) && db.commit();
    }
    QSqlDatabase::removeDatabase("bulk");
    // Objects are added through the archive after the commit, so each claim takes the stored tests
    // it names.
    if (written && objects) {
        try {
            Archive archive(ArchiveLocation::sqlite(file), Archive::Access::existingOnly);
            for (int number = 1; number <= bulk::objectCount; ++number) {
                archive.addTestObject(bulk::testObject(number));
            }
        } catch (const OperatorFailure& failure) {
            std::fprintf(stderr, "make_large_archive: %s\n", failure.what());
            return 1;
        }
    }
    // 0 for success, 1 for a failed write or object, 2 for wrong usage.
    return written ? 0 : 1;
}
