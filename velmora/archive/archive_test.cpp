// The archive's cases, each run against SQLite in a scratch folder and against a PostgreSQL
// server of the test's own.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "archive/archive.h"
#include "archive/archive_cases_test_support.h"
#include "archive/archive_schema.h"
#include "archive/import_archiving.h"
#include "record/record_encoder.h"
#include "support/postgres_server.h"
#include "support/scratch_folder.h"
#include "system/operator_failure.h"

namespace velmora {
namespace {

TEST_P(ArchiveCases, TheSameTestInSeveralBackupsIsStoredOnce) {
    Archive archive(location_, Archive::Access::createWhenMissing);
    const AddOutcome first = archive.addBackupFile(backup("first.rcp", numbered(0, 3)));
    const AddOutcome second = archive.addBackupFile(backup("second.rcp", numbered(1, 4)));
    auto twice = numbered(7, 1);
    twice.push_back(twice.front());
    const AddOutcome third = archive.addBackupFile(backup("third.rcp", twice));

    EXPECT_EQ(first.newRecords, 3);
    EXPECT_EQ(second.newRecords, 2);
    EXPECT_EQ(second.knownRecords, 2);
    EXPECT_EQ(third.newRecords, 1);
    EXPECT_EQ(third.knownRecords, 1);
    // With an empty filter, countRecords sums backups.new_records instead of scanning records, so
    // this also checks that each record was counted new exactly once.
    EXPECT_EQ(archive.countRecords({}), 6);
    RecordFilter secondTest;
    secondTest.numberPart2 = 1;
    const auto found = archive.findRecords(secondTest, {}, {}, 10);
    ASSERT_EQ(found.size(), 1u);
    // findRecords joins backups on records.first_backup_id, so a test found in several files is
    // reported under the file that brought it first.
    EXPECT_EQ(found[0].backupName(), "first.rcp");
    const ArchiveCheck check = archive.check();
    EXPECT_EQ(check.backups, 3);
    EXPECT_EQ(check.links, 9);
    EXPECT_TRUE(check.problems.isEmpty()) << check.problems.join('\n').toStdString();
}

// backupPath is whatever backups.name holds. A file added now stores its absolute path, folder
// included, and backupName() gives the last part of it.
TEST_P(ArchiveCases, ABackupKeepsItsFolderAndNamesStoredBeforeStillRead) {
    Archive archive(location_, Archive::Access::createWhenMissing);
    std::filesystem::create_directory(scratch_.path() / "第二天");
    const QString file = backup("第二天/day.rcp", numbered(0, 2));
    archive.addBackupFile(file);
    std::vector<ArchivedRecord> found = archive.findRecords({}, {}, {}, 10);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].backupPath, QFileInfo(file).absoluteFilePath());
    EXPECT_EQ(found[0].backupName(), "day.rcp");

    // As an archive of before holds it: the file's name alone.
    execute("UPDATE backups SET name = 'old.rcp'");
    found = archive.findRecords({}, {}, {}, 10);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].backupPath, "old.rcp");
    EXPECT_EQ(found[0].backupName(), "old.rcp");
}

// The copy has another name but the same bytes, so it is refused as already added; neither add
// makes a second backup or new records.
TEST_P(ArchiveCases, AFileAddedBeforeIsKnownByItsHashUnderAnyName) {
    Archive archive(location_, Archive::Access::createWhenMissing);
    const QString file = backup("day.rcp", numbered(0, 5));
    archive.addBackupFile(file);
    QFile::copy(file, path(scratch_.path() / "copy.rcp"));

    EXPECT_TRUE(archive.addBackupFile(file).alreadyAdded);
    EXPECT_TRUE(archive.addBackupFile(path(scratch_.path() / "copy.rcp")).alreadyAdded);
    EXPECT_EQ(archive.check().backups, 1);
    EXPECT_EQ(archive.countRecords({}), 5);
}

// Record six of seven is damaged. The five records before it are stored, and the message counts
// records from 1, so it names the sixth ("第 6 条").
TEST_P(ArchiveCases, ADamagedFileAddsTheRecordsBeforeTheDamageAndSaysWhere) {
    auto records = numbered(0, 7);
    // An hour of 100 does not fit its column, so reading stops at this record rather than skipping
    // it.
    records[5].hour = 100;  // too wide for its column: the list ends before it
    Archive archive(location_, Archive::Access::createWhenMissing);
    const AddOutcome added = archive.addBackupFile(backup("damaged.rcp", records));

    EXPECT_EQ(added.newRecords, 5);
    ASSERT_TRUE(added.stoppedAt);
    EXPECT_NE(added.stoppedAt->find("第 6 条"), std::string::npos) << *added.stoppedAt;
    EXPECT_EQ(archive.countRecords({}), 5);
}

// monthDay is month and day in one number (215 is 15 February), mode is 1 for odd i, and outcomes
// run 0, 1, 2, 0, 7, 2. Only record 2 gets numberPart1 = 12, so filters on it are checked against
// a single row.
TEST_P(ArchiveCases, SearchesFilterAndOrderInTheDatabase) {
    std::vector<RecordFields> records = numbered(0, 6);
    const std::uint16_t days[] = {101, 215, 215, 216, 1231, 1231};
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].year = 2026;
        records[i].monthDay = days[i];
        records[i].mode = i % 2;
        records[i].outcome = static_cast<std::uint8_t>(i == 4 ? 7 : i % 3);
        records[i].testVoltage = static_cast<std::uint16_t>(1000 + 100 * (5 - i));
    }
    records[2].numberPart1 = 12;
    Archive archive(location_, Archive::Access::createWhenMissing);
    archive.addBackupFile(backup("year.rcp", records));

    struct Search {
        RecordFilter filter;
        // Each search's expected rows, newest first, checked against findRecords and against
        // countRecords with the same filter, because countRecords builds its own SQL.
        std::vector<int> numbers;  // numberPart2 of what is found, the latest first
    };
    const auto filter = [](auto set) {
        RecordFilter f;
        set(f);
        return f;
    };
    const Search searches[] = {
        {{}, {5, 4, 3, 2, 1, 0}},
        {filter([](RecordFilter& f) { f.from = f.to = QDate(2026, 2, 15); }), {2, 1}},
        {filter([](RecordFilter& f) { f.from = QDate(2026, 2, 16); }), {5, 4, 3}},
        {filter([](RecordFilter& f) { f.to = QDate(2026, 2, 15); }), {2, 1, 0}},
        {filter([](RecordFilter& f) { f.numberPart1 = 12; }), {2}},
        {filter([](RecordFilter& f) { f.numberPart1 = 0, f.numberPart2 = 3; }), {3}},
        {filter([](RecordFilter& f) { f.mode = 1; }), {5, 3, 1}},
        {filter([](RecordFilter& f) { f.outcome = 1; }), {1}},
        {filter([](RecordFilter& f) {
             f.from = QDate(2026, 2, 1);
             f.numberPart1 = 12;
         }),
         {2}},
    };
    for (const Search& search : searches) {
        std::vector<int> found;
        for (const ArchivedRecord& r :
             archive.findRecords(search.filter, {RecordOrderKey::time, true}, {}, 100)) {
            // The test reads numberPart2 from byte 12 of the stored raw record, which avoids
            // depending on the decoder here.
            found.push_back(static_cast<unsigned char>(r.raw[12]));
        }
        EXPECT_EQ(found, search.numbers);
        EXPECT_EQ(archive.countRecords(search.filter), static_cast<qint64>(search.numbers.size()));
    }
    // Key paging: the newest record is 5, so the page of two after its key starts with 4 and would
    // end with 3.
    const auto first = archive.findRecords({}, {RecordOrderKey::time, true}, {}, 1);
    ASSERT_EQ(first.size(), 1u);
    const auto page = archive.findRecords({}, {RecordOrderKey::time, true}, first[0].key, 2);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(page[0].raw[12]), 4);
}

// Pages read each after the key of the one before, forwards and backwards from either end, and
// places stepped to far down, give exactly the rows of the whole order, whatever ties its keys
// have: many tests share a time, a number part, a mode or an outcome (the empty one too).
TEST_P(ArchiveCases, PagesByKeyGiveExactlyTheRowsOfTheWholeOrder) {
    // The moduli 3, 4, 5, 2 and 7 make many rows tie on each order's leading column, so the id at
    // the end of every key is what breaks ties. minuteSecond = i / 7 keeps each record's bytes
    // distinct, so none of the 41 is deduplicated away.
    std::vector<RecordFields> records = numbered(0, 41);
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].numberPart1 = static_cast<std::uint16_t>(i % 3);
        records[i].numberPart2 = static_cast<std::uint16_t>(i % 4);
        records[i].monthDay = static_cast<std::uint16_t>(101 + i % 5);
        records[i].hour = static_cast<std::uint16_t>(i % 2);
        records[i].minuteSecond = static_cast<std::uint16_t>(i / 7);  // every record distinct
        records[i].mode = static_cast<std::uint8_t>(i % 7 == 0);
        // Every fourth record gets outcome 9 and the rest 0, 1 or 2, so the outcome order also
        // meets ties on a value set apart from the usual ones.
        records[i].outcome = static_cast<std::uint8_t>(i % 4 == 3 ? 9 : i % 3);
    }
    Archive archive(location_, Archive::Access::createWhenMissing);
    archive.addBackupFile(backup("ties.rcp", records));

    // The whole order, from the stored values, ties broken by the id.
    const auto wholeOrder = [&archive](const RecordFilter& filter, const RecordOrder& order) {
        std::vector<std::pair<std::vector<qint64>, QByteArray>> sorted;
        ArchivedRecordDecoder decoder;
        for (const ArchivedRecord& r : archive.findRecords(filter, order, {}, 1000)) {
            const TypedFields f = typedFields(*decoder.decode(r.raw));
            const qint64 outcome = f.outcome.value_or(-1);
            const std::map<RecordOrderKey, std::vector<qint64>> keys = {
                {RecordOrderKey::number, {f.numberPart1, f.numberPart2, r.id()}},
                {RecordOrderKey::time, {f.testTime, r.id()}},
                {RecordOrderKey::mode, {f.mode, f.testTime, r.id()}},
                {RecordOrderKey::outcome, {outcome, f.testTime, r.id()}},
            };
            sorted.emplace_back(keys.at(order.key), r.raw);
        }
        std::sort(sorted.begin(), sorted.end());
        // orderOf puts DESC on every column, so the descending order is exactly the ascending one
        // reversed.
        if (order.descending) {
            std::reverse(sorted.begin(), sorted.end());
        }
        return sorted;
    };
    RecordFilter manual;
    manual.mode = 1;
    RecordFilter failed;
    failed.outcome = 1;
    for (const RecordFilter& filter : {RecordFilter(), manual, failed}) {
        for (const RecordOrderKey key : {RecordOrderKey::number, RecordOrderKey::time,
                                         RecordOrderKey::mode, RecordOrderKey::outcome}) {
            for (const bool descending : {false, true}) {
                const RecordOrder order{key, descending};
                const RecordOrder backwards{key, !descending};
                const auto whole = wholeOrder(filter, order);
                const std::string label = "order " + std::to_string(int(key)) +
                                          (descending ? " descending" : "") + ", " +
                                          std::to_string(whole.size()) + " records";
                // The pages below are compared with this list, so first the filter's count must
                // match its size.
                ASSERT_EQ(static_cast<qint64>(whole.size()), archive.countRecords(filter));
                // Every page read after the last key of the page before it.
                const auto pagedThrough = [&](const RecordOrder& pagesOrder, int pageSize) {
                    std::vector<QByteArray> raws;
                    RecordKey after;
                    // At most whole.size() + 1 pages are read: enough for pages of one row plus
                    // the final empty page, while a page that repeated its key could not loop
                    // forever.
                    for (std::size_t pages = 0; pages <= whole.size(); ++pages) {
                        const auto page = archive.findRecords(filter, pagesOrder, after, pageSize);
                        for (const ArchivedRecord& r : page) {
                            raws.push_back(r.raw);
                        }
                        if (page.empty()) {
                            break;
                        }
                        after = page.back().key;
                    }
                    return raws;
                };
                std::vector<QByteArray> expected;
                for (const auto& entry : whole) {
                    expected.push_back(entry.second);
                }
                for (const int pageSize : {1, 3, 7}) {
                    EXPECT_EQ(pagedThrough(order, pageSize), expected)
                        << label << ", pages of " << pageSize;
                    // Paging the reverse order and turning the result around must give the same
                    // rows, which tests the < bound as well as the > bound of addPlaceAfter.
                    std::vector<QByteArray> fromTheEnd = pagedThrough(backwards, pageSize);
                    std::reverse(fromTheEnd.begin(), fromTheEnd.end());
                    EXPECT_EQ(fromTheEnd, expected)
                        << label << ", from the end, pages of " << pageSize;
                }
                // keyAfter with no start and count c uses OFFSET c - 1, so it gives the key of row
                // c, which is whole[c - 1]. Stepping 2 from there gives row c + 2, which is
                // whole[c + 1] and exists only while c + 2 <= size. Counts run 1, 5, 9 and so on
                // up to 41.
                for (std::size_t count = 1; count <= whole.size(); count += 4) {
                    const auto stepped = archive.keyAfter(filter, order, {}, qint64(count));
                    ASSERT_TRUE(stepped) << label << ", step " << count;
                    EXPECT_EQ(*stepped, whole[count - 1].first) << label << ", step " << count;
                    const auto further = archive.keyAfter(filter, order, *stepped, 2);
                    EXPECT_EQ(further.has_value(), count + 2 <= whole.size()) << label;
                    if (further && count + 2 <= whole.size()) {
                        EXPECT_EQ(*further, whole[count + 1].first) << label << ", step " << count;
                    }
                }
            }
        }
    }
}

TEST_P(ArchiveCases, AForeignDatabaseIsNamedAndLeftAlone) {
    // On SQLite the foreign file is plain text; on PostgreSQL it is a database holding another
    // table.
    if (GetParam() == Engine::sqlite) {
        std::ofstream(location_.sqliteFile.toStdString()) << "the operator's notes\n";
    } else {
        execute("CREATE TABLE customers (name TEXT)");
        execute("INSERT INTO customers (name) VALUES ('Wang')");
    }
    const QByteArray before = contentDigest();
    try {
        Archive archive(location_, Archive::Access::createWhenMissing);
        FAIL() << "opened a foreign database";
    } catch (const OperatorFailure& failure) {
        // The refusal must say the location is not an archive ("不是试验记录档案") and name it as the
        // location describes itself.
        EXPECT_NE(std::string(failure.what()).find("不是试验记录档案"), std::string::npos);
        EXPECT_NE(std::string(failure.what()).find(location_.describe().toStdString()),
                  std::string::npos);
    }
    EXPECT_EQ(contentDigest(), before);
    // On PostgreSQL the foreign table must still be there and readable.
    if (GetParam() == Engine::postgresql) {
        execute("SELECT name FROM customers");
    }
}

// Every way into the archive, given something that is not an archive of ours: each must refuse
// it by name and leave every byte of it as it was.
TEST_P(ArchiveCases, NothingIsWrittenToAForeignFileByAnyWayIn) {
    struct Foreign {
        const char* name;
        std::function<void()> make;
        bool sqliteOnly;
    };
    const auto writeFile = [](const QString& file, const std::string& bytes) {
        std::ofstream(file.toStdString(), std::ios::binary) << bytes;
    };
    const Foreign foreigns[] = {
        {"another program's database",
         [this] {
             executeAll({"CREATE TABLE customers (name TEXT)",
                         "INSERT INTO customers (name) VALUES ('Wang')"});
         },
         false},
        // A database with no table is still another program's file, unlike a file of no byte.
        {"a database without tables", [this] { executeAll({"PRAGMA user_version = 7"}); }, true},
        {"a text file", [&] { writeFile(location_.sqliteFile, "the operator's notes\n"); }, true},
        {"random bytes",
         [&] {
             // A fixed seed gives the same 64 KiB of bytes on every run, so a failure can be
             // repeated.
             std::mt19937 random(25);
             std::string bytes(65536, '\0');
             for (char& byte : bytes) {
                 byte = static_cast<char>(random());
             }
             writeFile(location_.sqliteFile, bytes);
         },
         true},
    };
    const QString backupFile = backup("day.rcp", numbered(0, 3));
    // Each way in is tried on each kind of foreign file: the command-line add, list and check, and
    // the import path used without the command line.
    const QStringList ways[] = {{"add", backupFile}, {"list"}, {"check"}, {"import"}};
    int made = 0;
    for (const Foreign& foreign : foreigns) {
        if (foreign.sqliteOnly && GetParam() != Engine::sqlite) {
            continue;
        }
        for (const QStringList& way : ways) {
            const std::string label = std::string(foreign.name) + " × " + way.front().toStdString();
            // Every pair gets a location of its own, a new SQLite file or a new PostgreSQL
            // database, so no case sees what another left behind.
            if (GetParam() == Engine::sqlite) {
                location_.sqliteFile =
                    path(scratch_.path() / ("foreign-" + std::to_string(++made) + ".sqlite"));
            } else {
                database_ = server_->newDatabase();
                location_.postgres.database = QString::fromStdString(database_);
            }
            foreign.make();
            const QByteArray before = contentDigest();

            QString said;
            if (way.front() == "import") {
                // value_or("") turns a missing message into an empty one, so the contains check
                // below fails instead of dereferencing nothing.
                said = archiveImportedFile(backupFile, [this] { return location_; }).value_or("");
            } else {
                EXPECT_EQ(rcparchive(way, said), 2) << label;
            }
            // Each way must give the same words: the location, then "is not a test record archive,
            // it will not be changed".
            EXPECT_TRUE(said.contains(location_.describe() + " 不是试验记录档案，不会改动它"))
                << label << ": " << said.toStdString();
            EXPECT_EQ(contentDigest(), before) << label;
        }
    }
}

// An empty database is searched and checked without being made an archive; an add makes it one.
TEST_P(ArchiveCases, AnEmptyDatabaseIsOnlyMadeAnArchiveByAnAdd) {
    if (GetParam() == Engine::sqlite) {
        // An ofstream that writes nothing leaves a file of no bytes, the one SQLite file counted
        // as empty rather than foreign.
        std::ofstream(location_.sqliteFile.toStdString(), std::ios::binary);
    }
    const QByteArray empty = contentDigest();
    for (const QString command : {"list", "check"}) {
        QString said;
        // list and check open with existingOnly access, so prepareArchiveSchema throws its "empty:
        // no backup file added yet" failure before anything is written, and rcparchive exits with
        // 2.
        EXPECT_EQ(rcparchive({command}, said), 2) << command.toStdString();
        EXPECT_TRUE(said.contains(location_.describe() + " 是空的：还没有添加过备份文件"))
            << command.toStdString() << ": " << said.toStdString();
        EXPECT_EQ(contentDigest(), empty) << command.toStdString();
    }
    QString said;
    // An add opens with createWhenMissing: createSchema runs, prepareArchiveSchema calls itself
    // again on the new tables, and the three records go in.
    EXPECT_EQ(rcparchive({"add", backup("day.rcp", numbered(0, 3))}, said), 0)
        << said.toStdString();
    EXPECT_EQ(Archive(location_, Archive::Access::existingOnly).countRecords({}), 3);
}

TEST_P(ArchiveCases, ANewerArchiveIsRefusedAndNotChanged) {
    {
        Archive(location_, Archive::Access::createWhenMissing)
            .addBackupFile(backup("a.rcp", numbered(0, 2)));
    }
    // Set to archiveSchemaVersion + 1, which is 4 at version 3. prepareArchiveSchema refuses it
    // before prepareForWriting, and the message gives that number.
    const std::string newer = std::to_string(archiveSchemaVersion + 1);
    execute(QString::fromStdString("UPDATE archive_info SET value = '" + newer +
                                   "' WHERE name = 'schema_version'"));
    const QByteArray before = contentDigest();
    try {
        Archive archive(location_, Archive::Access::existingOnly);
        FAIL() << "opened an archive of a newer program";
    } catch (const OperatorFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find("版本是 " + newer), std::string::npos)
            << failure.what();
    }
    EXPECT_EQ(contentDigest(), before);
}

// An archive of the version before (mode and outcome indexed alone, the empty outcome placed as
// each engine places NULL) is upgraded by the first program that may change it, and read as it
// is, unchanged, by any that may not.
TEST_P(ArchiveCases, AnArchiveOfTheVersionBeforeIsUpgradedWhenItMayBeChanged) {
    std::vector<RecordFields> records = numbered(0, 12);
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].outcome = static_cast<std::uint8_t>(i % 4 == 3 ? 9 : i % 3);
    }
    {
        Archive(location_, Archive::Access::createWhenMissing)
            .addBackupFile(backup("day.rcp", records));
    }
    // Turns a fresh archive back to version 1. The mode and outcome indexes are made in their old
    // form on the plain column and the id, so upgradeSchema must run the changes of both version 2
    // and version 3.
    executeAll(toSchemaVersion2() +
               QStringList{"DROP INDEX records_by_mode", "DROP INDEX records_by_outcome",
                           "CREATE INDEX records_by_mode ON records (mode, id)",
                           "CREATE INDEX records_by_outcome ON records (outcome, id)",
                           "UPDATE archive_info SET value = '1' WHERE name = 'schema_version'"});
    const QByteArray version1 = contentDigest();
    const QString outcomeIndex =
        GetParam() == Engine::sqlite
            ? "SELECT sql FROM sqlite_master WHERE name = 'records_by_outcome'"
            : "SELECT indexdef FROM pg_indexes WHERE indexname = 'records_by_outcome'";

    struct Reader {
        std::string who;
        QStringList runAs;
        QString user;
    };
    std::vector<Reader> readers;
    // Dropping to nobody with setpriv needs root, and the scratch folder is opened to others so
    // that nobody can read the SQLite file but not write it.
    if (GetParam() == Engine::sqlite && geteuid() == 0) {
        std::filesystem::permissions(scratch_.path(), std::filesystem::perms(0755));
        readers.push_back(
            {"nobody", {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"}, {}});
    } else if (GetParam() == Engine::postgresql) {
        // One who may only read, and one who may add but not change the tables of another.
        for (const char* privileges : {"SELECT", "SELECT, INSERT"}) {
            const std::string role = database_ + "_" + std::to_string(readers.size());
            ASSERT_TRUE(
                server_->runSql(database_, "CREATE ROLE " + role + " LOGIN;\nGRANT " + privileges +
                                               " ON ALL TABLES IN SCHEMA public TO " + role));
            readers.push_back(
                {std::string(privileges) + " only", {}, QString::fromStdString(role)});
        }
    }
    QString listed;
    for (const Reader& reader : readers) {
        const QString owner = location_.postgres.user;
        if (!reader.user.isEmpty()) {
            // Each reader connects as its own role; the owner's user is put back after the run so
            // that the checks that follow run as the owner.
            location_.postgres.user = reader.user;
        }
        QString said;
        EXPECT_EQ(rcparchive({"list"}, said, reader.runAs), 0) << reader.who << said.toStdString();
        location_.postgres.user = owner;
        // Thirteen line ends: one line naming the archive, then one for each of the 12 records,
        // all readable from the version 1 archive.
        EXPECT_EQ(said.count('\n'), 13) << reader.who << ": " << said.toStdString();
        EXPECT_EQ(contentDigest(), version1) << reader.who;
        // The first line is dropped because it names the archive, which holds the connecting user;
        // the rest must match after the upgrade.
        listed = said.section('\n', 1);  // the archive's name tells the user
    }

    QString said;
    // The owner's check is the first run that may change the archive, so it upgrades it to the
    // current version ("结构版本") and must then find it sound ("完好").
    EXPECT_EQ(rcparchive({"check"}, said), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("结构版本：" + QString::number(archiveSchemaVersion)))
        << said.toStdString();
    EXPECT_TRUE(said.endsWith("完好\n")) << said.toStdString();
    // The remade outcome index must carry the COALESCE expression from schema.sql, the same
    // definition on both engines.
    EXPECT_TRUE(valueBehind(outcomeIndex).contains("COALESCE"))
        << valueBehind(outcomeIndex).toStdString();
    // When no reader could run (SQLite without root), nothing was listed and this comparison is
    // skipped.
    if (!listed.isEmpty()) {
        EXPECT_EQ(rcparchive({"list"}, said), 0);
        EXPECT_EQ(said.section('\n', 1), listed);
    }
}

// Damage made behind the archive's back, one kind at a time on a sound archive of two backups
// (tests 0, 1 and 2 in the first, 2 again and 3 in the second: test 3 only there), and the one
// problem rcparchive check must print for it.
TEST_P(ArchiveCases, CheckFindsEachKindOfDamage) {
    struct Damage {
        const char* name;
        QStringList statements;
        // Problem lines begin with "问题：" and then this text. For the index damage, SQLite's own
        // integrity check writes the rest, so only its prefix is fixed.
        QString problem;  // the start of every problem line; for SQLite's own check, its prefix
        bool sqliteOnly = false;
    };
    // Where a damage needs two statements, the second puts the backup counts right again. Deleting
    // test 3's link, for example, leaves backup 2 one link with new 1 and known 1; setting known
    // to 0 makes them agree, so the check reports the orphan alone.
    const Damage damages[] = {
        {"counts",
         {"UPDATE backups SET known_records = known_records + 1 WHERE id = 2"},
         "1 个备份文件的记录数与它所含的记录不符"},
        {"raw bytes",
         {"UPDATE records SET raw = substr(raw, 1, 39) WHERE number_part2 = 3"},
         "1 条记录的原始字节数不是 40"},
        {"orphan record",
         {"DELETE FROM backup_records WHERE record_id ="
          " (SELECT id FROM records WHERE number_part2 = 3)",
          "UPDATE backups SET known_records = 0 WHERE id = 2"},
         "1 条记录不属于任何备份文件"},
        {"missing record",
         {"DELETE FROM records WHERE number_part2 = 3",
          "UPDATE backups SET new_records = 0, known_records = 2 WHERE id = 2"},
         "备份文件中有 1 处指向不存在的记录"},
        {"missing first backup",
         {"UPDATE records SET first_backup_id = 9 WHERE number_part2 = 3"},
         "1 条记录最先所属的备份文件不存在"},
        {"new records",
         {"UPDATE backups SET new_records = 2, known_records = 0 WHERE id = 2"},
         "备份文件带来 5 条新记录，档案中却有 4 条"},
        {"index",
         {"PRAGMA writable_schema = ON",
          "UPDATE sqlite_master SET sql = 'CREATE INDEX records_by_mode ON records"
          " (number_part2, id)' WHERE name = 'records_by_mode'"},
         "SQLite 完整性检查：",
         true},
    };
    for (const Damage& damage : damages) {
        if (damage.sqliteOnly && GetParam() != Engine::sqlite) {
            continue;
        }
        useNewArchive(damage.name);
        {
            Archive archive(location_, Archive::Access::createWhenMissing);
            archive.addBackupFile(backup("first.rcp", numbered(0, 3)));
            archive.addBackupFile(backup("second.rcp", numbered(2, 2)));
            // The archive is confirmed sound before the damage, so every problem found afterwards
            // comes from the damage.
            ASSERT_TRUE(archive.check().problems.isEmpty()) << damage.name;
        }
        executeAll(damage.statements);

        QString output;
        // check exits with 1 when it finds damage, unlike the 2 of a refusal, and its last line
        // says the archive is damaged ("有损坏").
        EXPECT_EQ(rcparchive({"check"}, output), 1) << damage.name;
        const QStringList problems = output.split('\n').filter(QRegularExpression("^问题："));
        EXPECT_FALSE(problems.isEmpty()) << damage.name << ": " << output.toStdString();
        for (const QString& problem : problems) {
            EXPECT_TRUE(problem.startsWith("问题：" + damage.problem))
                << damage.name << ": " << problem.toStdString();
        }
        EXPECT_TRUE(output.endsWith("有损坏\n")) << damage.name << ": " << output.toStdString();
    }
}

TEST_P(ArchiveCases, TwoProgramsAddingOverlappingBackupsAtOnceLoseAndDoubleNothing) {
    { Archive create(location_, Archive::Access::createWhenMissing); }
    // The files overlap on tests 800 to 1599: 2400 distinct records, and 1600 + 1600 = 3200 links,
    // unless a concurrent add loses a row or stores one twice.
    const QString morning = backup("morning.rcp", numbered(0, 1600));
    const QString evening = backup("evening.rcp", numbered(800, 1600));
    QProcess programs[2];
    const QString files[2] = {morning, evening};
    for (int i = 0; i < 2; ++i) {
        programs[i].start(ARCHIVE_ADD_PROBE, probeArguments() << "--wait" << files[i]);
        // Each probe prints "ready" and waits for "go", so both adds are under way at the same
        // moment instead of one after the other.
        ASSERT_TRUE(programs[i].waitForReadyRead(60000));
        ASSERT_EQ(programs[i].readLine().trimmed(), "ready");
    }
    for (QProcess& program : programs) {
        program.write("go\n");
    }
    for (QProcess& program : programs) {
        ASSERT_TRUE(program.waitForFinished(120000));
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    }
    Archive archive(location_, Archive::Access::existingOnly);
    const ArchiveCheck check = archive.check();
    EXPECT_EQ(check.records, 2400);
    EXPECT_EQ(check.links, 3200);
    EXPECT_TRUE(check.problems.isEmpty()) << check.problems.join('\n').toStdString();
}

TEST_P(ArchiveCases, AKilledAddLeavesTheArchiveAsBefore) {
    {
        Archive(location_, Archive::Access::createWhenMissing)
            .addBackupFile(backup("a.rcp", numbered(0, 3)));
    }
    QProcess adding;
    adding.start(ARCHIVE_ADD_PROBE,
                 probeArguments() << "--stop-midway" << backup("full.rcp", numbered(3, 3200)));
    ASSERT_TRUE(adding.waitForReadyRead(60000));
    ASSERT_EQ(adding.readLine().trimmed(), "adding");
    adding.kill();
    adding.waitForFinished();

    QString output;
    EXPECT_EQ(rcparchive({"check"}, output), 0) << output.toStdString();
    // Only the 3 records of a.rcp remain, and the check finds nothing half written.
    EXPECT_TRUE(output.contains("记录：3\n")) << output.toStdString();
    EXPECT_TRUE(output.endsWith("完好\n")) << output.toStdString();
    QString listed;
    EXPECT_EQ(rcparchive({"list", "--number", "-4"}, listed), 0);
    // The listing holds only its line naming the archive, with no record line after it.
    EXPECT_EQ(listed, "rcparchive: 试验记录档案：" + location_.describe() + "\n");
}

// What each engine's binding must carry over as it is: a time past 32 bits, the widest words, an
// outcome the list shows empty (NULL), zeros, and every typed value in its own column.
TEST_P(ArchiveCases, TypedColumnsHoldTheDecodedValuesToTheirExtremes) {
    const RecordFields usual;
    // Each field at its widest. test_time writes year, monthDay, hour and minuteSecond side by
    // side in decimal, 65535 1299 99 9999, which is 655351299999999 and past 32 bits. hold_seconds
    // is 65535·3600 + 65535·60 + 65535 = 239923635.
    const RecordFields widest{.year = 65535,
                              .monthDay = 1299,
                              .hour = 99,
                              .minuteSecond = 9999,
                              .numberPart1 = 999,
                              .numberPart2 = 999,
                              .outcome = 255,
                              .mode = 200,
                              .frequency = 65535,
                              .lvOutput = 65535,
                              .testVoltage = 65535,
                              .lvCurrent = 65535,
                              .inductance = 65535,
                              .capacitance = 65535,
                              .holdHours = 65535,
                              .holdMinutes = 65535,
                              .holdSeconds = 65535};
    // Zeros everywhere but outcome 2 and mode 1, so a zero can be told from a NULL and from a
    // default.
    const RecordFields zeros{.year = 0,
                             .monthDay = 0,
                             .hour = 0,
                             .minuteSecond = 0,
                             .numberPart1 = 0,
                             .numberPart2 = 0,
                             .outcome = 2,
                             .mode = 1,
                             .frequency = 0,
                             .lvOutput = 0,
                             .testVoltage = 0,
                             .lvCurrent = 0,
                             .inductance = 0,
                             .capacitance = 0,
                             .holdHours = 0,
                             .holdMinutes = 0,
                             .holdSeconds = 0};
    const std::vector<RecordFields> records = {usual, widest, zeros};

    Archive archive(location_, Archive::Access::createWhenMissing);
    ASSERT_EQ(archive.addBackupFile(backup("extremes.rcp", records)).newRecords, 3);

    // In the expected rows, mode 200 is stored as 1 like the zeros' mode 1, and outcome 255 is
    // stored as NULL. usual's time 20110704093015 is 2011, 0704, 09 and 3015 side by side.
    EXPECT_EQ(rowsBehind("SELECT test_time, number_part1, number_part2, mode, outcome, frequency,"
                         " lv_output, test_voltage, lv_current, inductance, capacitance,"
                         " hold_seconds FROM records ORDER BY id")
                  .join('\n')
                  .toStdString(),
              "20110704093015 12 345 0 0 5005 120 1050 35 456 78 330\n"
              "655351299999999 999 999 1 NULL 65535 65535 65535 65535 65535 65535 239923635\n"
              "0 0 0 1 2 0 0 0 0 0 0 0");
    // Ascending by number the order is zeros (0, 0), usual (12, 345), then widest (999, 999); the
    // raw bytes must come back exactly as written.
    std::vector<QByteArray> stored;
    for (const ArchivedRecord& r :
         archive.findRecords({}, {RecordOrderKey::number, false}, {}, 9)) {
        stored.push_back(r.raw);
    }
    std::vector<QByteArray> written;
    for (const RecordFields& r : {zeros, usual, widest}) {
        const auto bytes = r.bytes();
        written.emplace_back(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<qsizetype>(bytes.size()));
    }
    EXPECT_EQ(stored, written);
}

// Stopped by the operator in the middle of its records, an add leaves nothing behind, on the
// archive or on its connection: the next add on the same archive goes on as if it had not been.
// A window lets its events run while an add tells its progress: an add started from there on the
// same connection is refused, and the first file is stored whole, alone (on PostgreSQL a second
// BEGIN would join the first transaction and commit it half done).
TEST_P(ArchiveCases, AnAddStartedInsideAnotherIsRefusedAndTheFirstStaysWhole) {
    Archive archive(location_, Archive::Access::createWhenMissing);
    const QString inner = backup("inner.rcp", numbered(10, 2));
    int refusals = 0;
    const AddOutcome outer =
        archive.addBackupFile(backup("outer.rcp", numbered(0, 3)), [&](int, int) {
            EXPECT_THROW(archive.addBackupFile(inner), OperatorFailure);
            ++refusals;
            return true;
        });
    EXPECT_GT(refusals, 0);
    EXPECT_EQ(outer.newRecords, 3);
    const ArchiveCheck check = archive.check();
    EXPECT_EQ(check.backups, 1);
    EXPECT_EQ(check.records, 3);
    EXPECT_EQ(check.links, 3);
    EXPECT_TRUE(check.problems.isEmpty()) << check.problems.join('\n').toStdString();
    // With the outer add finished, the same connection takes the inner file normally.
    EXPECT_EQ(archive.addBackupFile(inner).newRecords, 2);
}

TEST_P(ArchiveCases, ACancelledAddLeavesTheArchiveAsBeforeForTheNextAdd) {
    Archive archive(location_, Archive::Access::createWhenMissing);
    archive.addBackupFile(backup("a.rcp", numbered(0, 3)));
    const QByteArray before = contentDigest();
    // The callback cancels once 1024 records are done; the add throws ArchiveAddCancelled and must
    // leave every byte as it was.
    EXPECT_THROW(archive.addBackupFile(backup("full.rcp", numbered(3, 3200)),
                                       [](int done, int) { return done < 1024; }),
                 ArchiveAddCancelled);
    EXPECT_EQ(contentDigest(), before);

    // Tests 2, 3 and 4: 2 is known from a.rcp, and 3 and 4 are new again because the cancelled
    // file's rows were not kept. That gives 5 records, and 3 + 3 = 6 links.
    const AddOutcome next = archive.addBackupFile(backup("b.rcp", numbered(2, 3)));
    EXPECT_EQ(next.newRecords, 2);
    EXPECT_EQ(next.knownRecords, 1);
    const ArchiveCheck check = archive.check();
    EXPECT_EQ(check.backups, 2);
    EXPECT_EQ(check.records, 5);
    EXPECT_EQ(check.links, 6);
    EXPECT_TRUE(check.problems.isEmpty()) << check.problems.join('\n').toStdString();
}

TEST_P(ArchiveCases, AFullDiskFailsTheAddAndLeavesTheArchiveWhole) {
    // Without the variable, the case runs itself again in a private mount namespace with a 384 KiB
    // tmpfs over the scratch folder. Exit code 77 from the shell means the mount failed, and the
    // case is skipped.
    if (std::getenv(fullDiskVariable) == nullptr) {
        if (geteuid() != 0) {
            GTEST_SKIP() << "a tmpfs in a mount namespace needs root";
        }
        // This case again, in a mount namespace where the archive lies on a small tmpfs.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::string suite =
            ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        const std::string folder = scratch_.path().string();
        // The filter is built from the running case's suite and name, so the child runs this case
        // alone, on this engine, and must report exactly one passed test.
        const std::string command = "unshare -m sh -c 'mount -t tmpfs -o size=384k none " + folder +
                                    " || exit 77; " + fullDiskVariable + "=" + folder + " exec " +
                                    QCoreApplication::applicationFilePath().toStdString() +
                                    " --gtest_filter=" + suite + "." + name + "' 2>&1";
        std::string output;
        std::FILE* run = popen(command.c_str(), "r");
        char chunk[4096];
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, run)) > 0;) {
            output.append(chunk, got);
        }
        const int status = pclose(run);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
            GTEST_SKIP() << "no tmpfs could be mounted in a mount namespace";
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        return;
    }
    if (GetParam() == Engine::postgresql) {
        // The database's files on the tmpfs; the server's own journal stays where it was.
        const auto tablespace = archiveFolder_ / "tablespace";
        std::filesystem::create_directory(tablespace);
        server_->handOver(tablespace);
        ASSERT_TRUE(server_->runSql(
            database_, "CREATE TABLESPACE full_disk LOCATION '" + tablespace.string() + "'"));
        ASSERT_TRUE(server_->runSql(
            database_, "ALTER DATABASE " + database_ + " SET default_tablespace = full_disk"));
    }
    {
        Archive archive(location_, Archive::Access::createWhenMissing);
        // 36 records fit in the small tmpfs; the 3200 after them must fail with "磁盘已满" (disk full)
        // as an OperatorFailure.
        archive.addBackupFile(backup("small.rcp", numbered(0, 36)));
        try {
            archive.addBackupFile(backup("big.rcp", numbered(36, 3200)));
            FAIL() << "a full disk took 3200 records";
        } catch (const OperatorFailure& failure) {
            EXPECT_NE(std::string(failure.what()).find("磁盘已满"), std::string::npos)
                << failure.what();
        }
    }
    // A new connection must find the archive as it stood before the failed add: one backup, 36
    // records, nothing broken.
    Archive archive(location_, Archive::Access::existingOnly);
    const ArchiveCheck check = archive.check();
    EXPECT_EQ(check.records, 36);
    EXPECT_EQ(check.backups, 1);
    EXPECT_TRUE(check.problems.isEmpty()) << check.problems.join('\n').toStdString();
    EXPECT_EQ(archive.countRecords({}), 36);
}

// velmora.conf as operators mistype it: everything not surely meant is refused at its line.
TEST(ArchiveConfiguration, IsReadStrictlyAndRefusedAtTheLineOfAnySlip) {
    testing::ScratchFolder scratch;
    const QString file = QString::fromStdString((scratch.path() / "velmora.conf").string());
    // A missing file is not an error; it only means no archive is configured.
    EXPECT_FALSE(archiveLocationIn(file)) << "no file names no archive";

    struct Refused {
        const char* text;
        int line;
        const char* told;
    };
    // Each slip gives the line to blame: a missing database is charged to the section line, and a
    // second database is charged to its own line, naming where the first one was.
    const Refused refused[] = {
        {"[Archive]\ndatabase=velmora\n", 1, "未知的节 [Archive]，只认识 [archive]"},
        {"; team archive\ndatabase=velmora\n", 2, "“database”不在任何节中"},
        {"[archive]\ndatabase=velmora, host=db\n", 2, "“database”的值“velmora, host=db”中有逗号"},
        {"[archive]\ndatabase=velmora\npassword=secret\n", 3, "不接受 password"},
        {"[archive]\ndatbase=velmora\n", 2, "[archive] 中没有“datbase”这一项"},
        {"[archive]\nhost=db\n", 1, "[archive] 需要 database"},
        {"[archive]\ndatabase=velmora\nport=54x\n", 3, "port 不是端口号：54x"},
        {"[archive]\ndatabase=velmora\nsslmode=strict\n", 3, "sslmode 无效：strict"},
        {"[archive]\ndatabase=a\n\ndatabase=b\n", 4, "“database”写了两次（第 2 行已有）"},
        {"[archive]\ndatabase=velmora\n[archive]\n", 3, "[archive] 写了两次"},
        {"[archive]\nhost db\n", 2, "看不懂这一行"},
    };
    for (const Refused& slip : refused) {
        std::ofstream(file.toStdString(), std::ios::trunc) << slip.text;
        try {
            archiveLocationIn(file);
            ADD_FAILURE() << slip.text << "was taken";
        } catch (const OperatorFailure& failure) {
            const QString said = QString::fromUtf8(failure.what());
            EXPECT_TRUE(said.startsWith(file + QStringLiteral(" 第 %1 行：").arg(slip.line) +
                                        QString::fromUtf8(slip.told)))
                << slip.text << said.toStdString();
        }
    }

    // Spaces around "=", a "#" comment and a quoted value holding a comma are all accepted; the
    // location describes itself with the user, socket folder, port and database.
    std::ofstream(file.toStdString(), std::ios::trunc)
        << "# the lab's server\n[archive]\nhost = /run/postgresql\nport=5433\n"
           "database=\"velmora,2026\"\nuser=operator\nsslmode=disable\n";
    const std::optional<ArchiveLocation> location = archiveLocationIn(file);
    ASSERT_TRUE(location);
    EXPECT_EQ(location->describe(), "postgresql://operator@/run/postgresql:5433/velmora,2026");
    EXPECT_EQ(location->postgres.sslmode, "disable");
    // A file holding only a comment names no archive, as no file does.
    std::ofstream(file.toStdString(), std::ios::trunc) << "; nothing configured yet\n";
    EXPECT_FALSE(archiveLocationIn(file));
}

INSTANTIATE_TEST_SUITE_P(Engines, ArchiveCases,
                         ::testing::Values(Engine::sqlite, Engine::postgresql),
                         [](const auto& info) {
                             // Names each instance by its engine, so a failure names the engine it
                             // ran on.
                             return info.param == Engine::sqlite ? "SQLite" : "PostgreSQL";
                         });

}  // namespace
}  // namespace velmora
